#pragma once
// The connection test: reach the server, secure and log on, change to the directory, store
// and delete a probe file, in the chosen mode; on failure try the other mode and security
// and say what to change.
#include "settings/ConnectionProbe.h"

class ClassAlgemeenCore;

ConnectionProbeReport TestConnection(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen);
