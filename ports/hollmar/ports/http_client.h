#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hollmar {

struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;
    std::string body;         // sent with POST
    std::string contentType;  // of the body, e.g. "application/json"
    std::vector<std::pair<std::string, std::string>> headers;
    bool bypassCache = false;  // ask every cache on the way for a fresh answer
    // A download (an installer) may be large and slow: it gets the client's larger size
    // bound, and its timeout counts from the last progress rather than from the start,
    // within a longer bound on its whole time.
    bool download = false;
    // When set, the body is written to this file as it arrives instead of kept in memory.
    std::string saveTo;
    // The request may outlive the window: when the program ends it waits for the request
    // a bounded time (see QtHttpClient::waitForKeepAlive).
    bool keepalive = false;
};

enum class HttpError {
    None,
    Refused,   // not an allowed destination: another origin, or plain http for the service
    Redirect,  // a redirect to another origin, or too many redirects
    TooLarge,  // the body passed the size bound
    Timeout,   // no complete answer in time
    Network,   // connection, TLS or protocol failure
    File,      // the download file could not be written
};

struct HttpResponse {
    int status = 0;  // HTTP status; 0 when no answer arrived
    std::string body;
    std::string contentType;
    HttpError error = HttpError::None;
    std::string message;  // what went wrong, for error texts; empty on success

    // An answer arrived whole with a 2xx status.
    bool ok() const { return error == HttpError::None && status >= 200 && status < 300; }
};

// The program's one way onto the network. Implementations limit where requests may go
// and how long and how large answers may be; every failure arrives as an HttpResponse.
class HttpClient {
  public:
    using Callback = std::function<void(HttpResponse)>;
    virtual ~HttpClient() = default;

    // Starts the request and returns at once. `done` runs later on the main thread,
    // exactly once, unless the client is destroyed first (then it never runs).
    virtual void send(HttpRequest request, Callback done) = 0;
};

}  // namespace hollmar
