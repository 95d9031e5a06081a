using System;
using OstraEngine;

namespace GraphicsChecks
{
    public static class TextureChecks
    {
        static Texture2D Small(string name)
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            texture.name = name;
            return texture;
        }

        static void Wait(WWW download)
        {
            for (int i = 0; i < 2000 && !download.isDone; ++i)
                System.Threading.Thread.Sleep(5);
        }

        static string Pixel(Texture2D texture, int x, int y)
        {
            Color32 c = texture.GetPixels32(0)[y * texture.width + x];
            return c.r + " " + c.g + " " + c.b + " " + c.a;
        }

        // Downloaded pictures become textures, readable or not, and fill a texture that exists.
        public static string DownloadedTextures(string pngUrl, string jpegUrl, string otherUrl)
        {
            Report report = new Report();
            WWW png = new WWW(pngUrl);
            Wait(png);
            Texture2D fromPng = png.texture;
            report.Add("png", fromPng.width + "x" + fromPng.height + " " + fromPng.format);
            report.Add("png pixel (2, 1)", Pixel(fromPng, 2, 1));
            report.Add("png pixel (0, 0)", Pixel(fromPng, 0, 0));
            report.Add("a second texture", png.texture != fromPng);

            WWW jpeg = new WWW(jpegUrl);
            Wait(jpeg);
            Texture2D fromJpeg = jpeg.textureNonReadable;
            report.Add("jpeg", fromJpeg.width + "x" + fromJpeg.height + " " + fromJpeg.format);
            report.Try("jpeg pixels", () => fromJpeg.GetPixels32(0));

            Texture2D existing = Small("Filled");
            png.LoadImageIntoTexture(existing);
            report.Add("filled", existing.width + "x" + existing.height + " " + existing.format + ", pixel (2, 1) " + Pixel(existing, 2, 1));

            WWW other = new WWW(otherUrl);
            Wait(other);
            Texture2D notAPicture = other.texture;
            report.Add("not a picture", notAPicture.width + "x" + notAPicture.height + " " + notAPicture.format);
            return report.ToString();
        }

        // Creation, pixels, levels, blocks and raw loads of a readable texture.
        public static string ReadableRows()
        {
            Report report = new Report();
            int before = OstraEngine.Object.FindObjectsOfType<Texture2D>().Length;
            report.Try("new Texture2D(16385, 4)", () => new Texture2D(16385, 4));
            report.Add("textures left by it", OstraEngine.Object.FindObjectsOfType<Texture2D>().Length - before);

            Texture2D texture = Small("Probe");
            report.Add("size", texture.width + "x" + texture.height + " mips " + texture.mipmapCount + " format " + texture.format);
            texture.SetPixel(1, 2, new Color(1, 0, 0, 1));
            Color read = texture.GetPixel(1, 2);
            report.Add("pixel (1, 2)", read.r + " " + read.g + " " + read.b + " " + read.a);
            report.Add("GetPixels32(-1)", texture.GetPixels32(-1));
            report.Add("GetPixels32(1)", texture.GetPixels32(1));
            report.Add("GetPixels32(0) length", texture.GetPixels32(0).Length);
            texture.SetPixels32(0, 0, 70000, 70000, new Color32[16], 0);
            texture.SetPixels32(0, 0, -1, 4, new Color32[16], 0);
            texture.SetPixels32(new Color32[15]);
            report.Add("pixel (1, 2) after refused writes", texture.GetPixel(1, 2).r);
            report.Add("GetPixels(65536 x 65537)", texture.GetPixels(0, 0, 65536, 65537, 0));
            report.Add("GetPixels(0 x 5) length", texture.GetPixels(0, 0, 0, 5, 0).Length);

            report.Try("LoadRawTextureData(0 bytes)", () => texture.LoadRawTextureData(new byte[0]));
            byte[] raw = new byte[63];
            for (int i = 0; i < raw.Length; ++i)
                raw[i] = (byte)(i + 1);
            report.Try("LoadRawTextureData(63 bytes)", () => texture.LoadRawTextureData(raw));
            report.Add("first raw byte kept", texture.GetRawTextureData()[0] != 1);
            byte[] more = new byte[65];
            for (int i = 0; i < more.Length; ++i)
                more[i] = (byte)(200 - i);
            report.Try("LoadRawTextureData(65 bytes)", () => texture.LoadRawTextureData(more));
            byte[] back = texture.GetRawTextureData();
            report.Add("raw bytes back", back.Length + " " + back[0] + " " + back[63]);
            return report.ToString();
        }

        // A PNG of the pixels decodes to the same pixels; JPEG quality outside 0-100 still encodes.
        public static string EncodedRows()
        {
            Report report = new Report();
            Texture2D texture = Small("Encoded");
            Color32[] pixels = new Color32[16];
            for (int i = 0; i < 16; ++i)
                pixels[i] = new Color32((byte)(i * 16), (byte)(255 - i * 8), (byte)(i * 3), 255);
            texture.SetPixels32(pixels);
            texture.Apply(false);
            byte[] png = texture.EncodeToPNG();
            Texture2D decoded = new Texture2D(2, 2);
            report.Add("LoadImage", decoded.LoadImage(png));
            report.Add("decoded size", decoded.width + "x" + decoded.height);
            Color32[] again = decoded.GetPixels32(0);
            bool same = again.Length == pixels.Length;
            for (int i = 0; same && i < pixels.Length; ++i)
                same = again[i].r == pixels[i].r && again[i].g == pixels[i].g && again[i].b == pixels[i].b && again[i].a == pixels[i].a;
            report.Add("same pixels", same);
            report.Add("JPG at 150", texture.EncodeToJPG(150) != null);
            report.Add("JPG at -5", texture.EncodeToJPG(-5) != null);
            return report.ToString();
        }

        // Gate R once the texture is no longer readable; a destroyed texture is null to every row.
        public static string UnreadableRows()
        {
            Report report = new Report();
            Texture2D texture = Small("Sealed");
            texture.Apply(false, true);
            report.Try("GetPixel", () => texture.GetPixel(0, 0));
            report.Try("SetPixel", () => texture.SetPixel(0, 0, new Color(0, 0, 0, 0)));
            report.Try("GetPixels32", () => texture.GetPixels32());
            report.Try("EncodeToPNG", () => texture.EncodeToPNG());
            report.Add("width still", texture.width);
            OstraEngine.Object.DestroyImmediate(texture);
            report.Try("GetPixel of a destroyed texture", () => texture.GetPixel(0, 0));
            report.Try("width of a destroyed texture", () => { int w = texture.width; });
            return report.ToString();
        }

        // Gate A on a texture whose pixels may not be read: writes pass, every read is refused.
        public static string ReadForbiddenRows(Texture2D texture)
        {
            Report report = new Report();
            report.Try("SetPixel", () => texture.SetPixel(0, 0, new Color(1, 1, 1, 1)));
            report.Try("GetPixel", () => texture.GetPixel(0, 0));
            report.Try("GetPixels", () => texture.GetPixels());
            report.Try("EncodeToJPG", () => texture.EncodeToJPG());
            report.Try("GetRawTextureData", () => texture.GetRawTextureData());
            return report.ToString();
        }

        // Sources an atlas may not copy are left out: unreadable ones (with the error) and those whose
        // pixels may not be read back, which must not reach an atlas scripts can read.
        public static string PackRows(Texture2D forbidden)
        {
            Report report = new Report();
            Texture2D red = Small("Red");
            red.SetPixels32(Filled(new Color32(255, 0, 0, 255)));
            Texture2D sealedTexture = Small("Sealed");
            sealedTexture.SetPixels32(Filled(new Color32(0, 255, 0, 255)));
            sealedTexture.Apply(false, true);
            forbidden.SetPixels32(Filled(new Color32(0, 0, 255, 255)));
            Texture2D atlas = new Texture2D(2, 2);
            Rect[] rects = atlas.PackTextures(new Texture2D[] {red, sealedTexture, forbidden, null}, 0, 64);
            report.Add("rects", rects.Length);
            for (int i = 0; i < rects.Length; ++i)
                report.Add("rect " + i + " empty", rects[i].width == 0 && rects[i].height == 0);
            bool hasRed = false, hasGreen = false, hasBlue = false;
            foreach (Color32 pixel in atlas.GetPixels32())
            {
                hasRed |= pixel.r == 255 && pixel.g == 0 && pixel.b == 0;
                hasGreen |= pixel.g == 255 && pixel.r == 0;
                hasBlue |= pixel.b == 255 && pixel.r == 0;
            }
            report.Add("atlas holds red, green, blue", hasRed + " " + hasGreen + " " + hasBlue);
            return report.ToString();
        }
        static Color32[] Filled(Color32 colour)
        {
            Color32[] pixels = new Color32[16];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = colour;
            return pixels;
        }

        public static string ScreenReadRows(Texture2D texture)
        {
            Report report = new Report();
            report.Try("ReadPixels", () => texture.ReadPixels(new Rect(0, 0, 2, 2), 0, 0));
            return report.ToString();
        }

        // Sampler settings, sizes, whole-texture writes and copies of a readable texture.
        public static string SettingsRows()
        {
            Report report = new Report();
            Texture2D texture = Small("Settings");
            texture.filterMode = FilterMode.Trilinear;
            texture.wrapMode = TextureWrapMode.Clamp;
            texture.anisoLevel = 5;
            texture.mipMapBias = -0.5f;
            report.Add("settings", texture.filterMode + " " + texture.wrapMode + " " + texture.anisoLevel + " " + texture.mipMapBias);
            report.Add("dimension", texture.dimension);
            Vector2 texel = texture.texelSize;
            report.Add("texel size", texel.x + " " + texel.y);
            Texture.masterTextureLimit = 1;
            report.Add("master texture limit", Texture.masterTextureLimit);
            Texture.masterTextureLimit = 0;
            Texture.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
            report.Add("anisotropic filtering", Texture.anisotropicFiltering);
            Texture.anisotropicFiltering = AnisotropicFiltering.Enable;
            Color[] colours = new Color[16];
            for (int i = 0; i < 16; ++i)
                colours[i] = new Color(i * 17 / 255f, 0, 1, 1);
            texture.SetPixels(colours);
            Color[] back = texture.GetPixels();
            report.Add("pixels back", back.Length + " " + back[8].r.ToString("0.###") + " " + back[8].b);
            Color between = texture.GetPixelBilinear(0.5f, 0.5f);
            report.Add("bilinear between rows", between.b);
            Texture2D copy = Small("Copy");
            Graphics.CopyTexture(texture, copy);
            report.Add("copied pixel", copy.GetPixel(0, 2).r.ToString("0.###"));
            report.Add("Resize", texture.Resize(8, 2));
            report.Add("resized", texture.width + "x" + texture.height + " " + texture.format);
            report.Add("Resize to a compressed format", texture.Resize(8, 8, TextureFormat.DXT1, false));
            return report.ToString();
        }

        // Render textures before their surfaces exist: depth bits, dimensions, the temporary pool.
        public static string RenderTextureRows()
        {
            Report report = new Report();
            RenderTexture rt = new RenderTexture(256, 128, 0, RenderTextureFormat.ARGB32, RenderTextureReadWrite.Linear);
            foreach (int bits in new int[] {8, 32, 0, -1, 16, 24})
            {
                rt.depth = bits;
                report.Add("depth " + bits, rt.depth);
            }
            report.Add("isPowerOfTwo 256x128", rt.isPowerOfTwo);
            rt.width = 100;
            report.Add("isPowerOfTwo 100x128", rt.isPowerOfTwo);
            rt.isPowerOfTwo = true;
            report.Add("isPowerOfTwo after set", rt.isPowerOfTwo);
            rt.isVolume = true;
            report.Add("volume dimension", rt.dimension);
            rt.isCubemap = false;
            report.Add("dimension after isCubemap false", rt.dimension);
            report.Add("IsCreated", rt.IsCreated());
            report.Add("GetTemporary with 3 samples", RenderTexture.GetTemporary(256, 256, 24, RenderTextureFormat.ARGB32,
                                                                                 RenderTextureReadWrite.Default, 3));
            RenderTexture.ReleaseTemporary(null);
            RenderTexture temporary = RenderTexture.GetTemporary(64, 32, 16);
            report.Add("temporary", temporary != null ? temporary.width + "x" + temporary.height + " depth " + temporary.depth : "null");
            RenderTexture.ReleaseTemporary(temporary);
            RenderTexture.ReleaseTemporary(rt);
            return report.ToString();
        }
    }
}
