/*
 * Tests a method's kind and parameter count against a bit mask. Set bits only exclude: 0 accepts
 * everything, and 3, asking for both instance and static, accepts nothing.
 */
#pragma once
// Bits of a method search.
namespace ScriptingMethodFiltering
{
enum MethodSearchFilter
{
    kAnyMethod = 0,
    kInstanceMethodsOnly = 1,
    kStaticMethodsOnly = 2,
    kNoParametersOnly = 4,
    kOwnClassOnly = 8
};

// Filter 8 alone gives false, since kOwnClassOnly does not concern the signature.
inline bool FilterOnSignature(int filter)
{
    return (filter & (kInstanceMethodsOnly | kStaticMethodsOnly | kNoParametersOnly)) != 0;
}

inline bool MethodDescriptionMatchesSearchFilter(int filter, bool isInstance, int parameterCount)
{
    if ((filter & kStaticMethodsOnly) && isInstance)
        return false;
    if ((filter & kInstanceMethodsOnly) && !isInstance)
        return false;
    if ((filter & kNoParametersOnly) && parameterCount > 0)
        return false;
    return true;
}
} // namespace ScriptingMethodFiltering
