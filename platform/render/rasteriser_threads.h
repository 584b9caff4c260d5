#pragma once
// The threads of a software rasteriser, one to a core.
//
// llvmpipe shades with threads of its own (llvmpipe-0, llvmpipe-1, ...; LP_NUM_THREADS of them),
// each frame woken together and waiting for each other at its end. The kernel may wake one onto
// the core where the other runs and leave it there for the whole frame while the other core idles:
// on two cores, one frame in five or six took twice as long (the walk's p99, bench/render/README).
//
//   spread_rasteriser_threads()  keeps each such thread to one core of those this process may run
//                                on, thread n on the n-th (wrapping round when there are more
//                                threads than cores); the game's own threads stay free. Returns
//                                how many it placed: 0 on a GPU's driver, or before llvmpipe's
//                                threads have named themselves, so a caller asks again for a few
//                                frames. Linux only; elsewhere it places none.

namespace vd::render {

int spread_rasteriser_threads();

}  // namespace vd::render
