#pragma once
// What the VR library reads of the player (settings, screen, pause, quit): the table start-up installs.
void InstallPlayerVRServices();
void UninstallPlayerVRServices();
