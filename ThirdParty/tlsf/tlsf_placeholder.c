/* Replaced by the TLSF pool allocator. */
int tlsf_placeholder_unused;
