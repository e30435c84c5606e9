/*
 * Splits a range of items into consecutive pieces and runs a callback on each, using joining
 * threads plus the calling one. Each piece stores its exception in a slot of its own, so no lock
 * is needed.
 */
#include "pieces.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace exchange {

namespace {

// Fewer documents than this to a piece are not worth a thread.
constexpr std::size_t kPieceDocuments = 1024;
constexpr std::size_t kMostPieces = 8;

} // namespace

std::size_t piecesFor(std::size_t count)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // For example, 3000 documents on two or more cores give 3000 / 1024 = 2 pieces, and 500 give
    // 0, raised to 1.
    return std::clamp<std::size_t>(count / kPieceDocuments, 1, std::min(cores, kMostPieces));
}

void inPieces(std::size_t count,
              const std::function<void(std::size_t piece, std::size_t from, std::size_t to)>& work)
{
    const std::size_t pieces = piecesFor(count);
    std::vector<std::exception_ptr> failed(pieces);
    auto run = [&](std::size_t piece) {
        try {
            work(piece, count * piece / pieces, count * (piece + 1) / pieces);
        } catch (...) {
            failed[piece] = std::current_exception();
        }
    };
    {
        // Leaving this scope joins the threads, so `failed` is complete before it is read below.
        std::vector<std::jthread> threads;
        threads.reserve(pieces - 1);
        for (std::size_t piece = 1; piece < pieces; ++piece) {
            try {
                threads.emplace_back(run, piece);
            } catch (const std::system_error&) {
                run(piece); // no thread to be had: on this one
            }
        }
        run(0);
    }
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

} // namespace exchange
