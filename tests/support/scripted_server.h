// A hostile plain TCP server for the network tests, on 127.0.0.1 at an ephemeral port:
// each connection is handed to the test's script, which reads and writes raw bytes and
// may drip them slowly. Every wait of a script also ends when the server stops, and its
// threads are joined when it is destroyed.
#pragma once

#include <functional>
#include <string>

#include "support/loopback_listener.h"

class ScriptedConnection {
public:
    // Reads up to the end of the request head (the empty line) and answers it; "" when
    // the peer went or the server stops. Bytes read past the head stay for readBody.
    std::string readHead();
    // Reads until n body bytes came (those left from readHead first); false when the
    // peer went or the server stops.
    bool readBody(size_t n);
    bool send(const std::string& bytes);
    // Waits ms milliseconds; false when the server stops meanwhile.
    bool pause(int ms);
    // Waits until the peer closes or the server stops.
    void awaitClose();

    const std::string& received() const { return received_; }

private:
    friend class ScriptedServer;
    int readSome();

    int fd_ = -1;
    int stopFd_ = -1;
    std::string received_;
    size_t headEnd_ = std::string::npos;
};

class ScriptedServer {
public:
    typedef std::function<void(ScriptedConnection&)> Script;
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool ok() const { return listener_.ok(); }
    int port() const { return listener_.port(); }
    // connections accepted so far
    int connections() const { return listener_.accepted(); }
    // every byte received so far, all connections in order of arrival
    std::string received() { return listener_.received(); }

private:
    Script script_;
    LoopbackListener listener_;
};
