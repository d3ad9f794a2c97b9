#pragma once
// The connection test: reach the server, secure and log on, change to the directory, store
// and delete a probe file, in the chosen mode; on failure try the other mode and security
// and say what to change.
//
// Order of the answer: what works, then what does not with the server's own reply, then
// what to change in the settings. The password never appears in it: replies that echo it
// have it masked. The probe file is deleted again; when that fails the report says so.
// With "ftps" chosen nothing is tried without encryption, so the password never crosses
// the network in the clear because of the test.
#include "publish/modFTP.h"
#include "settings/ConnectionProbe.h"

class ClassAlgemeenCore;

ConnectionProbeReport TestConnection(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen);
// The same with other waits (tests).
ConnectionProbeReport TestConnection(const ConnectionProbeInput &input, ClassAlgemeenCore &objAlgemeen,
                                     const FtpTimeouts &timeouts);

// The name the probe file gets on the server: unlikely to be a page of anyone's site.
QString ConnectionProbeFileName();
