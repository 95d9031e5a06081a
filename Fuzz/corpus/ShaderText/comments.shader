Shader "C" { /* a /* b */ */ Category { Fog { Mode Linear Range 0, 1 } Material { Diffuse (1,1,1) } SubShader { Pass { } } } }
#line 10
#warning w
