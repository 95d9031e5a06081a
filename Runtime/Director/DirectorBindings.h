#pragma once
// The director's script calls: the players' six, then the twenty-seven of the playable handles.
// The player installs both exports in their places of the core binding table.
void ExportDirectorPlayerBindingsImpl();
void ExportPlayableStructsBindingsImpl();
void InstallDirectorBindingExports();
