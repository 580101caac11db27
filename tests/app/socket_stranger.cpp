// Another user at a socket path, the way a stranger could meet a copy of the program there. Run as root, it first
// becomes the user whose uid and gid it is given.
//   socket_stranger listen <path> <uid> <gid>: listens where the program's socket should be and answers every
//     connection as the program would ("shown"), so that only a check of the peer's user tells it apart; prints
//     "listening", then "heard <bytes>" for what each connection said.
//   socket_stranger ask <path> <uid> <gid>: connects, asks "show", and prints "answer <bytes>" for what came back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 5)
        return 2;
    const auto uid = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
    const auto gid = static_cast<gid_t>(std::strtoul(argv[4], nullptr, 10));
    if (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
        return 3;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[2], sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return 4;
    const char show[] = "show\n";
    const char shown[] = "shown\n";
    char bytes[256];
    if (std::strcmp(argv[1], "ask") == 0) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return 5;
        [[maybe_unused]] const ssize_t sent = send(fd, show, sizeof show - 1, MSG_NOSIGNAL);
        const ssize_t got = read(fd, bytes, sizeof bytes);
        std::printf("answer %zd\n", got < 0 ? 0 : got);
        return 0;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0)
        return 4;
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int client = accept(fd, nullptr, nullptr);
        if (client < 0)
            continue;
        const ssize_t got = read(client, bytes, sizeof bytes - 1);
        std::printf("heard %zd\n", got);
        std::fflush(stdout);
        [[maybe_unused]] const ssize_t sent = send(client, shown, sizeof shown - 1, MSG_NOSIGNAL);
        close(client);
    }
}
