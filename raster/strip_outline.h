// The outline of a strip (a polyline stroked with a width per vertex,
// round joins, round caps) as one closed contour: the union of the round
// cones of its segments. Outer joins are arcs of the vertex's circle; an
// inner join is the corner where the two sides meet when that corner lies
// on both sides, so that the outline is the union's own boundary. Where it
// does not (a segment shorter than the strip is wide, a sharp turn), the
// side pivots through the vertex instead: the contour then overlaps itself
// inside the strip, which the non-zero rule fills once; but the pixels
// where the overlap meets the edge come out too strong, and a pivot can cut
// off a sliver of the vertex's circle. The outline is therefore drawn
// alone only when every join is exact; otherwise the pieces' union gives
// the coverage and the outline only mends their inner corners (see
// ConeUnion).
#pragma once

#include <cstdint>

#include "raster/coverage_rasterizer.h"
#include "raster/strip_vertex.h"

namespace motes::raster {

// Vertices `order[0 .. count - 1]` of `vertices` (count >= 2, neighbours
// apart), every width grown by 2 * grow. The clip [left, right) x [top,
// bottom) guides the flattening of huge arcs only. `exactJoins`, when not
// null, gets count entries: 1 where the join at that vertex was an arc or
// a corner on both sides (the ends count as joins), 0 where a side pivoted
// or a segment there is a disc holding its neighbour (the outline there is
// not the union's edge). True when every join was exact: the outline is
// then the union's own boundary, but where parts of the strip that are not
// neighbours overlap. Positions and the clip are pixels; widths and `grow`
// display units, the strip being round on a display whose pixels are
// `yScale` times as wide as high (RoundCone).
bool AddStripOutline(CoverageRasterizer& rasterizer, const StripVertex* vertices, const int32_t* order, int32_t count,
                     double grow, double left, double top, double right, double bottom, uint8_t* exactJoins = nullptr,
                     double yScale = 1.0);

// The exactness of every join (as AddStripOutline reports it) without
// drawing: true when all are exact.
bool StripJoinsExact(const StripVertex* vertices, const int32_t* order, int32_t count, double grow, uint8_t* exactJoins,
                     double yScale = 1.0);

}  // namespace motes::raster
