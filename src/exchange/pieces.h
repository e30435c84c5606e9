#pragma once
// Work over many documents shared among several threads: consecutive pieces, each on a thread of
// its own, the results put together in the documents' order.

#include <cstddef>
#include <functional>

namespace exchange {

/// How many pieces inPieces() cuts `count` documents into: one for a few, else up to the cores.
std::size_t piecesFor(std::size_t count);

/// Runs `work(piece, from, to)` over [0, count) cut into piecesFor(count) consecutive pieces, each
/// on a thread of its own (the first on the caller's), and returns when all are done. An
/// exception of a piece is raised again then, that of the first such piece.
void inPieces(std::size_t count,
              const std::function<void(std::size_t piece, std::size_t from, std::size_t to)>& work);

} // namespace exchange
