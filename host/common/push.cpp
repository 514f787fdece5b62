// Push porting functions.
#include "host/common/push.h"

#include "host/common/hosttrace.h"

// Only traces the request and always answers 0. A null connection is traced as an empty string.
int kjava_push_isAvailable(const char* connection, int port) {
    TraceLogA("kjava_push_isAvailable() protocol '%s'port %d\n", connection != nullptr ? connection : "", port);
    return 0;
}

// Only traces the request and always returns 1; nothing is opened. Null strings are traced as
// empty.
int kjava_push_startConn(int suite, int midletIndex, const char* connection, int port, const char* filter) {
    TraceLogA("kjava_push_startConn() suite %d midlet %d protocol '%s' port %d fil '%s'\n", suite, midletIndex,
              connection != nullptr ? connection : "", port, filter != nullptr ? filter : "");
    return 1;
}
