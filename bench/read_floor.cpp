// bench_read_floor FILE: reads the file whole into memory fresh from the
// system and ends; status 0 when every byte was read. What any program
// started to look at a file pays at least, beside which the benches time
// the programs a user starts.
#include <cstddef>
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_read_floor FILE\n");
        return 1;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 2;
    const size_t size = size_t(st.st_size);
    void* memory = size ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : nullptr;
    if (size && memory == MAP_FAILED)
        return 3;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(memory) + done, size - done);
        if (n <= 0)
            return 4;
        done += size_t(n);
    }
    ::close(fd);
    return 0;
}
