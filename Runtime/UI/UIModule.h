#pragma once
// Hands the canvas UI's module callbacks (its classes) to the module manager's UI module.
void InstallUIModule();
