#pragma once
// The text classes' script calls ("OstraEngine.TextMesh", "OstraEngine.Font"), registered when the
// module list registers internal calls, and the font's texture-rebuilt callback into the scripts.
void ExportTextRenderingBindings();
