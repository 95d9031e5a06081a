// A game's script (Tests/UI/Games/ScriptArgumentGame.cs) hands the canvas and GUI rows wrong lists
// and odd booleans, and reads a compute buffer into bool arrays, played through Game_Main on the
// demo's folder: each refusal leaves the lists as they were and nothing behind (the sanitized player
// checks for leaks), every boolean row reads back a true as 1, and the reads stay inside the arrays.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Support/PlayedGame.h"

TEST(PlayedScriptArguments, RefusedListsStayAsTheyWereOddBooleansAreTrueAndBoolArraysMoveTheirOwnBytes)
{
    const TestSupport::PlayedGameTools tools = {OSTRA_DEMO_DATA_TOOL, OSTRA_HOST_LOADER, OSTRA_ENGINE_DLL};
    const TestSupport::PlayedGame run = TestSupport::PlayGame(
        tools, std::string(OSTRA_UI_GAMES_DIR) + "/ScriptArgumentGame/Assembly-CSharp.dll", TestSupport::kHangGuard);
    TestSupport::RemovePlayedGame(run);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const char* const lines[] = {
        "Args: split without tangents refused: The list cannot be null; counts 2,2,2,2,2,2,2, first position (1.0, 1.0, "
        "1.0)\n",
        "Args: split into a list of floats refused: The list does not hold 16-byte values; counts 2,2,2,2,2,2\n",
        "Args: indices into nothing refused: The list cannot be null\n",
        "Args: build into a list of floats refused: The list does not hold 60-byte values; 2 floats\n",
        "Args: build into nothing refused: The list cannot be null; built 3\n",
        "Args: Canvas.overridePixelPerfect reads back 1 and 1, then 0\n",
        "Args: Canvas.pixelPerfect reads back 1 and 1, then 0\n",
        "Args: Canvas.overrideSorting reads back 1 and 1, then 0\n",
        "Args: CanvasGroup.interactable reads back 1 and 1, then 0\n",
        "Args: CanvasGroup.blocksRaycasts reads back 1 and 1, then 0\n",
        "Args: CanvasGroup.ignoreParentGroups reads back 1 and 1, then 0\n",
        "Args: CanvasRenderer.hasPopInstruction reads back 1 and 1, then 0\n",
        "Args: CanvasRenderer.cull reads back 1 and 1, then 0\n",
        "Args: GUIStyle.wordWrap reads back 1 and 1, then 0\n",
        "Args: GUIStyle.richText reads back 1 and 1, then 0\n",
        "Args: GUIStyle.stretchWidth reads back 1 and 1, then 0\n",
        "Args: GUIStyle.stretchHeight reads back 1 and 1, then 0\n",
        "Args: compute flags read 512, guard bytes changed 0, words kept past a bool[16] 60\n",
        "Args: quitting\n",
    };
    for (const char* line : lines)
        EXPECT_EQ(1u, TestSupport::CountOccurrences(run.output, line)) << line << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Memory leak report: no allocation left\n")) << run.output;
}
