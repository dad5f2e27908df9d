/*
 * Signals by name between processes. Each observer binds a Unix datagram socket in the name's
 * directory under the app group container and runs a task that waits on it; post sends one byte to
 * every socket it finds there. The directory's folder name is the name percent-encoded with an
 * "n-" prefix. An observer's thread polls its socket and an eventfd together. A stop request
 * writes to the eventfd so the poll returns and the thread ends. The destructor closes the task
 * group before it closes the descriptors and removes the socket file.
 */
#include "Platform/Foundation/NotifyCenter.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/Failure.hpp"

namespace velmoran::platform::NotifyCenter {

namespace {

// Every byte outside a small safe set is spelled %XX, so no name reaches
// outside its directory or names a hidden one.
std::string folderName(std::string_view name) { return "n-" + percentEncodedKeeping(name, "-_"); }

// Fails when the path and its terminator do not fit sun_path, since a truncated path would name a
// different socket.
bool address(const std::filesystem::path& path, sockaddr_un& to) {
    std::memset(&to, 0, sizeof to);
    to.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof to.sun_path) return false;
    std::memcpy(to.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void report(const std::string& what) {
    reportFailure(Failure{Failure::Kind::threw, std::make_exception_ptr(std::runtime_error(what)),
                          std::source_location::current()});
}

// Numbers observers within this process, so two observers of one name in one process get distinct
// socket files.
std::atomic<unsigned> serial{0};

}  // namespace

std::optional<std::filesystem::path> directory(std::string_view name) {
    auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return *container / "notify" / folderName(name);
}

void post(std::string_view name) {
    const auto dir = directory(name);
    if (!dir) return;
    std::error_code error;
    std::filesystem::directory_iterator entries(*dir, error);
    if (error) return;  // nobody has ever listened
    // One unbound socket sends to every observer. MSG_DONTWAIT keeps a full receive queue from
    // blocking the poster, and MSG_NOSIGNAL keeps a failed send from raising SIGPIPE.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    for (const auto& entry : entries) {
        sockaddr_un to;
        if (!address(entry.path(), to)) continue;
        const char byte = 1;
        if (::sendto(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0) {
            continue;
        }
        // A socket whose listener died: nobody will read it again.
        if (errno == ECONNREFUSED || errno == ENOTSOCK) std::filesystem::remove(entry.path(), error);
    }
    ::close(fd);
}

Observer::Observer(std::string_view name, std::function<void()> arrived) {
    const auto dir = directory(name);
    if (!dir || !makePrivateDirectory(*dir)) {
        report("no folder for the notification \"" + std::string(name) + "\"");
        return;
    }
    // Named "<pid>-<serial>", for example "4211-0" for the first observer made in process 4211.
    path_ = *dir / (std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)));
    sockaddr_un at;
    if (!address(path_, at)) {
        report("the notification folder's path is too long: " + path_.string());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);  // a stale socket of an earlier process with this pid
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // With the mask 0177, bind creates the socket file as 0600 from the start, with no window in
    // which others may connect; the chmod afterwards sets the same mode again.
    const mode_t mask = ::umask(0177);
    const bool bound = fd_ >= 0 && wake_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::umask(mask);
    if (!bound) {
        report("cannot listen for \"" + std::string(name) + "\": " + std::strerror(errno));
        if (fd_ >= 0) ::close(fd_);
        if (wake_ >= 0) ::close(wake_);
        fd_ = wake_ = -1;
        return;
    }
    ::chmod(path_.c_str(), 0600);
    tasks_.start([fd = fd_, wake = wake_, arrived = std::move(arrived)](std::stop_token token) {
        std::stop_callback stopping(token, [wake] {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
        });
        // Slot 0 is the socket and slot 1 the eventfd that the stop callback writes.
        pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        while (!token.stop_requested()) {
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Any event on the eventfd, an error included, ends the thread.
            if (watched[1].revents) return;
            char bytes[64];
            // Each recv takes at most one datagram, so each post's byte leads to at most one call;
            // when there is nothing to read, the loop polls again. arrived is not called once a
            // stop has been requested.
            const auto got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got > 0 && !token.stop_requested()) arrived();
        }
    });
}

Observer::~Observer() {
    tasks_.close();
    if (fd_ >= 0) {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    if (wake_ >= 0) ::close(wake_);
}

}  // namespace velmoran::platform::NotifyCenter
