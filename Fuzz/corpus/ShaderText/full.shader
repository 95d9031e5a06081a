Shader "Seed" {
Properties { [HDR] _C ("c", Color) = (1,1,1,1) _R ("r", Range(0, 2)) = 1 _T ("t", 2D) = "white" {} }
SubShader { Tags { "Queue" = "Geometry" } LOD 100
Pass { Name "base" ZTest LEqual ZWrite [_ZW] Cull Back Blend SrcAlpha OneMinusSrcAlpha ColorMask RGB
Stencil { Ref 1 Comp Always Pass Replace }
Program "vp" { SubProgram "gles " { Keywords { "K" } Bind "vertex" Vertex Vector 0 [_C] ConstBuffer "CB" 16 Matrix 0 [_M] SetTexture 0 [_T] 2D 0 "code" } }
SetTexture [_T] { combine texture * primary double, texture } }
GrabPass { "_G" } UsePass "Other/BASE" }
Fallback "Base"
}
