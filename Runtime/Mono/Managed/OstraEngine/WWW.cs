using System;

namespace OstraEngine
{
    // The download object as coroutines see it: yielding one waits until the download is done. Its
    // first field holds the native request's address. The download API itself (URLs, text, bytes,
    // headers) is not part of this assembly yet.
    public sealed class WWW
    {
        internal IntPtr m_Ptr;
    }
}
