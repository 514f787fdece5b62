// The push porting functions of both programs: no inbound connection can be had on
// this device. They write to the trace, never to standard output (the MIDlet's).
#pragma once

int kjava_push_isAvailable(const char* connection, int port);
int kjava_push_startConn(int suite, int midletIndex, const char* connection, int port, const char* filter);
