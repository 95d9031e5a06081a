#pragma once
// The process-wide table of command-line arguments. Options are written "-name" and matched
// without regard to case; the arguments after an option up to the next option are its values.
#include <string>
#include <vector>

// The array is borrowed, never copied or freed: it must outlive every lookup.
void SetupArgv(int argc, const char** argv);
int GetArgc();
const char** GetArgv();

bool HasARGV(const std::string& name);
std::vector<std::string> GetValuesForARGV(const std::string& name);
std::string GetFirstValueForARGV(const std::string& name);
std::vector<std::string> GetAllArguments();

bool IsBatchmode();
void SetIsBatchmode(bool value);
bool IsHumanControllingUs();
bool IsRunningUnitTests();

void PrintARGV();
// True for an empty message; otherwise logs it and, in batch mode, ends the process.
bool CheckBatchModeErrorString(const std::string& error);

std::vector<std::string> GetRelaunchApplicationArguments();
void SetRelaunchApplicationArguments(const std::vector<std::string>& arguments);
