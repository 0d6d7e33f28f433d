#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace ruzovired {

// The running instance's side of the instance socket: listens with a local server, closes unread
// every connection whose peer runs under another uid (SO_PEERCRED), reads one bounded message per
// connection, answers "ok" and hands the URLs on. A connection that sends no complete message
// within 5 s, or a malformed one, is closed without an answer. Lives on the Qt main thread; logs
// counts and uids only, never a URL.
class InstanceServer final : public QObject {
    Q_OBJECT

  public:
    using Received = std::function<void(std::vector<std::string> urls)>;

    static constexpr int messageLimitMs = 5000;

    explicit InstanceServer(Received received, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at the path, replacing a socket file left by an earlier instance (the caller holds the
    // instance lock). False, logged, when it cannot.
    bool listen(const std::filesystem::path& socket);

  private:
    void accept();
    void serve(QLocalSocket* connection);

    Received received_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace ruzovired
