#pragma once
// The mixer assets' script calls, registered by the audio module with its own.
void ExportAudioMixerBindings();
void ExportAudioMixerSnapshotBindings();
void ExportAudioMixerGroupBindings();
