#include "mappedhead.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace store::detail {
namespace {

// The pages of the mappings made here; 0 marks a free slot. Read by the signal handler, so
// plain atomics and no locks.
std::array<std::atomic<std::uintptr_t>, 256> gPages{};
std::uintptr_t gPageSize = 0;
struct sigaction gPrevious
{
};

bool localFileSystem(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
        return true;
    default:
        return false;
    }
}

// A read of a mapped page beyond the end of its file: a page of zeros takes the mapping's place
// and the read is made again. Any other SIGBUS goes where it went before.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto page = reinterpret_cast<std::uintptr_t>(info->si_addr) & ~(gPageSize - 1);
    for (const auto& slot : gPages) {
        if (page != 0 && slot.load(std::memory_order_acquire) == page) {
            if (::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
                return;
            break;
        }
    }
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction) {
            gPrevious.sa_sigaction(signal, info, context);
            return;
        }
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
        return;
    }
    // The default: the faulting read, made again on return, ends the program as it would have.
    ::signal(signal, SIG_DFL);
}

bool installHandler()
{
    gPageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action
    {
    };
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &gPrevious) == 0;
}

} // namespace

const unsigned char* mapFileHead(int fd, std::size_t bytes)
{
    static const bool installed = installHandler();
    struct stat st;
    if (!installed || bytes > gPageSize || ::fstat(fd, &st) != 0 ||
        st.st_size < off_t(bytes) || !localFileSystem(fd))
        return nullptr;
    void* p = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto page = reinterpret_cast<std::uintptr_t>(p);
    for (auto& slot : gPages) {
        std::uintptr_t free = 0;
        if (slot.compare_exchange_strong(free, page, std::memory_order_acq_rel))
            return static_cast<const unsigned char*>(p);
    }
    ::munmap(p, bytes);
    return nullptr;
}

void unmapFileHead(const unsigned char* head, std::size_t bytes)
{
    if (!head)
        return;
    const auto page = reinterpret_cast<std::uintptr_t>(head);
    // Taken out of the guarded ones first: once unmapped, the page may be mapped again by
    // anybody.
    for (auto& slot : gPages) {
        std::uintptr_t mine = page;
        if (slot.compare_exchange_strong(mine, 0, std::memory_order_acq_rel))
            break;
    }
    ::munmap(const_cast<unsigned char*>(head), bytes);
}

} // namespace store::detail
