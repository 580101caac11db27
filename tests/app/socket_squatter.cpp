// Listens on a socket path as another user (uid and gid given), the way a stranger could put a socket where a copy
// of the program expects its own. It answers every connection as the program would ("shown"), so that only a
// check of the peer's user can tell it apart, and prints "heard <bytes>" for what each connection said.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 4)
        return 2;
    const auto gid = static_cast<gid_t>(std::strtoul(argv[3], nullptr, 10));
    const auto uid = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    if (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
        return 3;
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (server < 0 || bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(server, 16) != 0)
        return 4;
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int client = accept(server, nullptr, nullptr);
        if (client < 0)
            continue;
        char bytes[256];
        const ssize_t got = read(client, bytes, sizeof bytes - 1);
        std::printf("heard %zd\n", got);
        std::fflush(stdout);
        const char answer[] = "shown\n";
        [[maybe_unused]] const ssize_t sent = send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
        close(client);
    }
}
