#pragma once
// level0's sprite: "Demo Sprite" on layer 8, drawn flipped in x from a 64x32 texture (DC2828 left half,
// F0C800 right half) in sharedassets0, by "Demo Sprite Camera", an orthographic camera that sees only
// layer 8 and draws it over pixels x 430-530, y 20-70 (from the top) of the 1280x720 screen, which the
// sprite fills, through the "Sprites/Default" shader (texture times vertex colour).
void AddDemoSpriteWriters();
