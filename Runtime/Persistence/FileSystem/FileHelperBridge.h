#pragma once
// Points the foundation's file helpers at the virtual file system; the file system installs it
// when it starts and removes it when it shuts down.
void InstallFileHelperBridge();
void RemoveFileHelperBridge();
