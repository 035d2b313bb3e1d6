#pragma once

// The second ad network: initialise with a game id, load and show placements
// by id. Each call names the listener that answers it; the answer comes on
// the main thread at a later frame, and never to a listener whose owner has
// gone (`owner` expired), so a popup's controller may go at any time.

#include <memory>
#include <string>

namespace vornel {

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, Initializing, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError,
    Timeout
};
enum class ShowCompletionState { Skipped, Completed, Unknown };

class InitializationListener {
  public:
    virtual ~InitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
  public:
    virtual ~LoadListener() = default;
    virtual void OnPlacementLoaded(const std::string& placementId) = 0;
    virtual void OnPlacementLoadFailed(const std::string& placementId, LoadError error,
                                       const std::string& message) = 0;
};

class ShowListener {
  public:
    virtual ~ShowListener() = default;
    virtual void OnPlacementShowFailure(const std::string& placementId, ShowError error,
                                        const std::string& message) = 0;
    virtual void OnPlacementShowStart(const std::string& placementId) = 0;
    virtual void OnPlacementShowClick(const std::string& placementId) = 0;
    virtual void OnPlacementShowComplete(const std::string& placementId,
                                         ShowCompletionState state) = 0;
};

class SecondAdNetwork {
  public:
    using Owner = std::weak_ptr<const void>;
    virtual ~SecondAdNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            InitializationListener& listener, Owner owner) = 0;
    virtual void Load(const std::string& placementId, LoadListener& listener, Owner owner) = 0;
    virtual void Show(const std::string& placementId, ShowListener& listener, Owner owner) = 0;
};

}  // namespace vornel
