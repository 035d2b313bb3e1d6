#pragma once

// The platform's HTTP client: GETs that run in the background while the game
// goes on, each finished in a later frame on the main thread. A request is
// released by letting go of it; one let go before it finished is cancelled.

#include <memory>
#include <string>

#include "platform/engine/Parts.h"
#include "platform/engine/Scheduler.h"

namespace vornel {

enum class HttpResult {
    InProgress,
    Success,
    ConnectionError,      // no connection, TLS refused, timed out, a refused address
    ProtocolError,        // the server answered with an error status
    DataProcessingError,  // the body was too large or is not what was asked for
};
const char* ToString(HttpResult result);

struct HttpRequest {
    std::string url;
    // Done once `result` is no longer InProgress; a timed sequence waits for it.
    std::shared_ptr<Completion> completion = std::make_shared<Completion>();
    HttpResult result = HttpResult::InProgress;
    long status = 0;  // the HTTP status, 0 when none came
    std::string text;                           // GetText's body
    std::shared_ptr<const PixelImage> picture;  // GetPicture's decoded body
    std::string error;                          // why it failed, for the log
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // The body as text.
    virtual std::shared_ptr<const HttpRequest> GetText(const std::string& url) = 0;
    // The body decoded as a PNG or JPEG picture whose pixels stay readable.
    virtual std::shared_ptr<const HttpRequest> GetPicture(const std::string& url) = 0;
    // On the main thread, once a frame: finishes the requests that are done.
    virtual void Poll() = 0;
};

}  // namespace vornel
