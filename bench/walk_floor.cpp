// The least a walker pays to find and read every file below a folder: the
// system's own calls and nothing else (no check, no output), on THREADS
// threads that share the first folder's entries. Beside sha256sum of a list
// made beforehand, it shows what finding the files costs by itself.
// Usage: walk_floor FOLDER THREADS   (prints the number of files read)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long> filesRead{0};

struct Entry {
    std::string name;
    unsigned char type;
};

std::vector<Entry> list(int folder)
{
    std::vector<Entry> entries;
    alignas(dirent64) char buffer[32 * 1024];
    for (ssize_t got; (got = ::getdents64(folder, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                entries.push_back({name, entry->d_type});
            at += entry->d_reclen;
        }
    }
    return entries;
}

void walk(int parent, const std::string& name)
{
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat status {};
    ::fstat(folder, &status); // which folder it is, as a walker that avoids loops must know
    for (const Entry& entry : list(folder)) {
        if (entry.type == DT_DIR) {
            walk(folder, entry.name);
            continue;
        }
        const int file = ::openat(folder, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            continue;
        static thread_local char bytes[65537];
        ::fstat(file, &status);
        while (::read(file, bytes, sizeof bytes) > 0) {
        }
        ::close(file);
        ++filesRead;
    }
    ::close(folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int top = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return 2;
    const std::vector<Entry> entries = list(top);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
        threads.emplace_back([&] {
            for (std::size_t at; (at = next++) < entries.size();)
                walk(top, entries[at].name);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%ld\n", filesRead.load());
    return 0;
}
