using System;

namespace OstraEngine
{
    // One placed tree, laid out as the terrain asset stores it: position in fractions of the terrain.
    public struct TreeInstance
    {
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        public float rotation;
        public Color32 color;
        public Color32 lightmapColor;
        public int prototypeIndex;
        internal float temporaryDistance;
    }
}
