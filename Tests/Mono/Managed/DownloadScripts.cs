using System.Collections;
using OstraEngine;

// A coroutine that waits for a download.
namespace Game.Downloads
{
    public class DownloadWaiter : DavaVurudirov
    {
        public IEnumerator WaitDownload(WWW download)
        {
            Debug.Log("DownloadWaiter.before");
            yield return download;
            Debug.Log("DownloadWaiter.after");
        }
    }
}
