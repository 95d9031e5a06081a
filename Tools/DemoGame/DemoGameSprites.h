#pragma once
// level0's sprite: "Demo Sprite" on layer 8, drawn flipped in x from a 64x32 texture (DC2828 left half,
// F0C800 right half) in sharedassets0, by "Demo Sprite Camera", an orthographic camera that sees only
// layer 8 and draws over pixels x 430-670, y 20-70 (from the top) of the 1280x720 screen, the sprite
// over x 430-530, through the "Sprites/Default" shader (texture times vertex colour). Its script
// DemoSprites adds the yellow half tinted (1, 0.5, 1) over x 545-585 and a sprite traced from a
// 256x256 disc (28C8F0), 60 pixels wide around x 630.
void AddDemoSpriteWriters();
