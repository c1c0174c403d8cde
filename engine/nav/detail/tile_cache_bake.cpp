/*
 * Turns a triangle soup into a tiled Detour navigation mesh, along with the tile cache that can
 * rebuild single tiles later. bakeTileCache sizes a grid over the geometry, sorts triangles into
 * tiles, has Recast voxelise each tile into walkable layers, stores those in the tile cache and
 * then builds the mesh tiles from them. Grid, Recast settings and border width are shared by these
 * steps and must agree, or neighbouring tiles would not line up. Failures set an error text and
 * return null, which releases the partly built mesh. sanitized is the step that makes content
 * settings usable before they are divided by or narrowed to bytes here.
 */
#include "engine/nav/detail/tile_cache_bake.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::nav_detail {
namespace {

// Enough for a floor with a few platforms above it; more layers in a tile are dropped.
constexpr int kExpectedLayersPerTile = 4;
// Cap on the layers stored for one tile; buildTileLayers ignores those past the 32nd.
constexpr int kMaxLayersPerTile = 32;
constexpr int kMaxObstacles = 1024;
// Polygon references are 32 bits: tile and polygon indices share 22 of them, the salt keeps 10.
constexpr int kTileAndPolyBits = 22;
// Leaves at least 22 - 14 = 8 bits for polygons, so even the largest grid, with 16384 tile slots,
// allows 256 polygons in a tile.
constexpr int kMaxTileBits = 14;
constexpr float kMaxSimplificationError = 1.3f;

struct HeightfieldDeleter {
    void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* c) const { rcFreeCompactHeightfield(c); }
};
struct LayerSetDeleter {
    void operator()(rcHeightfieldLayerSet* l) const { rcFreeHeightfieldLayerSet(l); }
};

// Smallest number of bits that can index v items: 400 gives 9, since 256 < 400 <= 512. Both 0 and
// 1 give 0.
int bitsFor(unsigned int v) {
    int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

bool finitePositive(float v) { return std::isfinite(v) && v > 0; }

// Tile layout over the level. Tiles divide x and z only, with tile (0, 0) starting at bmin; each
// one spans the full height.
struct Grid {
    float bmin[3];
    float bmax[3];
    int tilesX = 0;
    int tilesZ = 0;
    // Side of a tile in world units, border excluded: 32 cells of 0.2 give 6.4.
    float tileWorld = 0;
};

// Walkable by slope alone, whichever way the triangle winds, so geometry from any source works.
unsigned char areaOf(const float* v0, const float* v1, const float* v2, float minNormalY) {
    float e0[3], e1[3], n[3];
    dtVsub(e0, v1, v0);
    dtVsub(e1, v2, v0);
    dtVcross(n, e0, e1);
    const float len = dtVlen(n);
    // A triangle with no area has no normal; leaving here avoids dividing by zero.
    if (len <= 0) return RC_NULL_AREA;
    // The normal's vertical share is the cosine of the slope: a flat floor gives 1 and a wall 0.
    // With a 45 degree limit, the value must reach about 0.707.
    return std::fabs(n[1]) / len >= minNormalY ? RC_WALKABLE_AREA : RC_NULL_AREA;
}

// Builds the layers of one tile and adds them to the tile cache. False only on a tile cache error.
bool buildTileLayers(const BakeGeometry& geo, const std::vector<int>& tris, const std::vector<unsigned char>& areas,
                     const rcConfig& base, const Grid& grid, int tx, int tz, BakedMesh& out, std::string& error) {
    // A tile without triangles is not an error; it simply gets no layers.
    if (tris.empty()) return true;
    rcContext ctx(false);
    rcConfig cfg = base;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The bounds grow by the border on each side so that the tile sees its neighbours' geometry.
    // With 0.2 cells, 32-cell tiles and a 6-cell border, the box is 6.4 + 2 * 1.2 = 8.8 wide,
    // which matches the 44 cells in cfg.width.
    cfg.bmin[0] = grid.bmin[0] + static_cast<float>(tx) * grid.tileWorld - border;
    cfg.bmin[1] = grid.bmin[1];
    cfg.bmin[2] = grid.bmin[2] + static_cast<float>(tz) * grid.tileWorld - border;
    cfg.bmax[0] = grid.bmin[0] + static_cast<float>(tx + 1) * grid.tileWorld + border;
    cfg.bmax[1] = grid.bmax[1];
    cfg.bmax[2] = grid.bmin[2] + static_cast<float>(tz + 1) * grid.tileWorld + border;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "out of memory for a heightfield";
        return false;
    }
    const int nverts = static_cast<int>(geo.vertices.size() / 3);
    rcRasterizeTriangles(&ctx, geo.vertices.data(), nverts, tris.data(), areas.data(), static_cast<int>(tris.size() / 3),
                         *hf, cfg.walkableClimb);
    // The order matters. The first filter makes low obstacles such as kerbs walkable again and
    // would undo the ledge filter if it ran later. The ledge filter then drops spans beside a fall
    // greater than the climb, and the last one drops spans without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) {
        error = "cannot build a compact heightfield";
        return false;
    }
    // The compact form replaces the heightfield, so its memory can go before the next steps
    // allocate theirs.
    hf.reset();
    // Pulls the walkable area back from walls and drops by the agent's radius, so an agent's
    // centre can follow the mesh edge without its body overlapping them.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        error = "cannot erode the walkable area";
        return false;
    }
    std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> lset(rcAllocHeightfieldLayerSet());
    if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset)) {
        error = "cannot build heightfield layers";
        return false;
    }
    const int nlayers = std::min(lset->nlayers, kMaxLayersPerTile);
    for (int i = 0; i < nlayers; ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // The tile cache's grid is two-dimensional, so its y index holds the z tile. Layers that
        // overlap in height share tx and ty and differ in tlayer.
        header.ty = tz;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // These fields are single bytes, which is why sanitized limits the tile size.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&out.compressor, &header, layer.heights, layer.areas, layer.cons,
                                                 &data, &dataSize))) {
            error = "cannot store a tile layer";
            return false;
        }
        // With this flag the tile cache owns the buffer once the add succeeds; after a failure it
        // still belongs to this function and must be freed here. Slots are pooled over the whole
        // grid, so one tile may use more than its expected four if others use fewer.
        if (dtStatusFailed(out.tileCache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            error = "the tile cache is full";
            return false;
        }
    }
    return true;
}

}  // namespace

dtStatus PassThroughCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                         const int maxCompressedSize, int* compressedSize) {
    // Output is as long as input, so this one check before the copy is enough to keep it inside
    // the destination.
    if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

dtStatus PassThroughCompressor::decompress(const unsigned char* compressed, const int compressedSize,
                                           unsigned char* buffer, const int maxBufferSize, int* bufferSize) {
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
}

// The tile cache calls this for the polygons of each tile it builds, in the first bake and in
// later rebuilds alike. The cache's own walkable area id is mapped to area 0, and other ids are
// kept. Without the flag, queries would find no polygon to stand on.
void WalkableFlagger::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i) {
        if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = 0;
        polyFlags[i] = kWalkableFlag;
    }
}

// Works on a copy and checks in dependency order: radius and cell size must be valid before the
// border, and so the largest tile size, can be derived from them.
BakeConfig sanitized(const BakeConfig& config, std::vector<std::string>& problems) {
    const BakeConfig defaults;
    BakeConfig c = config;
    auto positive = [&](float& v, float fallback, const char* name) {
        if (!finitePositive(v)) {
            problems.push_back(std::string(name) + " must be a positive number; using " + std::to_string(fallback));
            v = fallback;
        }
    };
    positive(c.agentRadius, defaults.agentRadius, "agentRadius");
    positive(c.agentHeight, defaults.agentHeight, "agentHeight");
    positive(c.cellSize, defaults.cellSize, "cellSize");
    positive(c.cellHeight, defaults.cellHeight, "cellHeight");
    // Zero is allowed here, unlike for the sizes above. The isfinite test is needed because NaN
    // would pass the comparison.
    if (!std::isfinite(c.agentClimb) || c.agentClimb < 0) {
        problems.push_back("agentClimb must not be negative; using " + std::to_string(defaults.agentClimb));
        c.agentClimb = defaults.agentClimb;
    }
    if (!std::isfinite(c.agentSlope) || c.agentSlope < 0 || c.agentSlope > 89) {
        problems.push_back("agentSlope must lie in [0, 89]; using " + std::to_string(defaults.agentSlope));
        c.agentSlope = defaults.agentSlope;
    }
    // A tile layer, border included, must fit in 255 cells a side.
    const int border = static_cast<int>(std::ceil(c.agentRadius / c.cellSize)) + 3;
    // A radius of 0.5 with 0.2 cells gives a border of 3 + 3 = 6 cells and a largest tile of 243.
    // A radius of more than 120 cells leaves less than the minimum of 8.
    const int maxTile = 255 - 2 * border;
    if (maxTile < 8) {
        problems.push_back("agentRadius is too large for cellSize; using the default radius and cell size");
        c.agentRadius = defaults.agentRadius;
        c.cellSize = defaults.cellSize;
        // Runs the checks again with the default radius and cell size, whose limit is 243, so the
        // recursion goes one level deep.
        return sanitized(c, problems);
    }
    // The tile size is clamped, not reset to the default: 4 becomes 8, and 300 becomes 243 with
    // the default radius and cell size.
    if (c.tileSize < 8 || c.tileSize > maxTile) {
        const int fixedSize = std::clamp(c.tileSize, 8, maxTile);
        problems.push_back("tileSize must lie in [8, " + std::to_string(maxTile) + "]; using " + std::to_string(fixedSize));
        c.tileSize = fixedSize;
    }
    return c;
}

int countPolygons(const dtNavMesh& mesh) {
    int count = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // Unused tile slots have no header.
        if (tile && tile->header) count += tile->header->polyCount;
    }
    return count;
}

// Expects positive sizes in config, since cell size and height are divisors, and triangle indices
// that lie within the vertex array.
std::unique_ptr<BakedMesh> bakeTileCache(const BakeGeometry& geo, const BakeConfig& config, std::string& error) {
    const int ntris = static_cast<int>(geo.triangles.size() / 3);
    if (ntris == 0) {
        error = "no static geometry";
        return nullptr;
    }
    Grid grid;
    rcCalcBounds(geo.vertices.data(), static_cast<int>(geo.vertices.size() / 3), grid.bmin, grid.bmax);
    // Room above the highest surface for the agent to stand.
    grid.bmax[1] += config.agentHeight;

    rcConfig cfg{};
    cfg.cs = config.cellSize;
    cfg.ch = config.cellHeight;
    cfg.walkableSlopeAngle = config.agentSlope;
    // Rounding favours the cautious side: height and radius go up, climb goes down. The defaults
    // give 20 cells of height, 4 of climb and 3 of radius; a climb of 0.45 would still give 4.
    cfg.walkableHeight = static_cast<int>(std::ceil(config.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(config.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(config.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = kMaxSimplificationError;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = config.tileSize;
    // Erosion treats the heightfield's edge like a wall, so the border must be wider than the
    // radius to keep that effect out of the tile proper. sanitized uses the same sum.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;

    const double spanX = (static_cast<double>(grid.bmax[0]) - grid.bmin[0]) / cfg.cs;
    const double spanZ = (static_cast<double>(grid.bmax[2]) - grid.bmin[2]) / cfg.cs;
    grid.tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    // At least one tile each way, even for geometry with no width. A 50 unit span at 0.2 is 250
    // cells, or 7.8 tiles of 32, and rounds up to 8.
    const double tilesX = std::max(1.0, std::ceil(spanX / cfg.tileSize));
    const double tilesZ = std::max(1.0, std::ceil(spanZ / cfg.tileSize));
    const double tileSlots = tilesX * tilesZ * kExpectedLayersPerTile;
    // Checked in double before converting, as the product could overflow an int. Four slots per
    // tile allow 4096 tiles, for example 64 x 64.
    if (!(tileSlots <= double(1 << kMaxTileBits))) {
        error = "the level is too large for the cell and tile size (" + std::to_string(int(tilesX)) + " x " +
                std::to_string(int(tilesZ)) + " tiles)";
        return nullptr;
    }
    grid.tilesX = static_cast<int>(tilesX);
    grid.tilesZ = static_cast<int>(tilesZ);

    auto out = std::make_unique<BakedMesh>();
    out->config = config;
    const int maxTiles = grid.tilesX * grid.tilesZ * kExpectedLayersPerTile;
    // Tile and polygon bits trade against each other: a 10 x 10 grid needs 400 slots, so 9 bits
    // (512 slots), which leaves 13 bits, or 8192 polygons a tile.
    const int tileBits = std::min(bitsFor(static_cast<unsigned int>(maxTiles)), kMaxTileBits);
    const int polyBits = kTileAndPolyBits - tileBits;

    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, grid.bmin);
    tcp.cs = cfg.cs;
    tcp.ch = cfg.ch;
    tcp.width = cfg.tileSize;
    tcp.height = cfg.tileSize;
    tcp.walkableHeight = config.agentHeight;
    tcp.walkableRadius = config.agentRadius;
    tcp.walkableClimb = config.agentClimb;
    tcp.maxSimplificationError = kMaxSimplificationError;
    tcp.maxTiles = 1 << tileBits;
    tcp.maxObstacles = kMaxObstacles;
    out->tileCache.reset(dtAllocTileCache());
    if (!out->tileCache || dtStatusFailed(out->tileCache->init(&tcp, &out->alloc, &out->compressor, &out->flagger))) {
        error = "cannot set up the tile cache";
        return nullptr;
    }
    dtNavMeshParams nmp{};
    // Origin and tile size must equal the tile cache's, so that tile (x, z) means the same square
    // in both.
    dtVcopy(nmp.orig, grid.bmin);
    nmp.tileWidth = grid.tileWorld;
    nmp.tileHeight = grid.tileWorld;
    nmp.maxTiles = 1 << tileBits;
    nmp.maxPolys = 1 << polyBits;
    out->navMesh.reset(dtAllocNavMesh());
    if (!out->navMesh || dtStatusFailed(out->navMesh->init(&nmp))) {
        error = "cannot set up the navigation mesh";
        return nullptr;
    }

    // Each triangle goes to every tile its bounds (widened by the tile border) overlap.
    std::vector<std::vector<int>> tileTris(static_cast<std::size_t>(grid.tilesX * grid.tilesZ));
    // Runs parallel to tileTris: one area for every three indices, as rcRasterizeTriangles
    // expects.
    std::vector<std::vector<unsigned char>> tileAreas(tileTris.size());
    const float minNormalY = std::cos(config.agentSlope / 180.0f * RC_PI);
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    for (int t = 0; t < ntris; ++t) {
        const int* idx = &geo.triangles[static_cast<std::size_t>(t) * 3];
        const float* v0 = &geo.vertices[static_cast<std::size_t>(idx[0]) * 3];
        const float* v1 = &geo.vertices[static_cast<std::size_t>(idx[1]) * 3];
        const float* v2 = &geo.vertices[static_cast<std::size_t>(idx[2]) * 3];
        const unsigned char area = areaOf(v0, v1, v2, minNormalY);
        // Relative to the grid origin, a triangle from x 6.0 to 6.3 with a 1.2 border covers 4.8
        // to 7.5 and so goes to tiles 0 and 1 when tiles are 6.4 wide.
        const float minX = std::min({v0[0], v1[0], v2[0]}) - border - grid.bmin[0];
        const float maxX = std::max({v0[0], v1[0], v2[0]}) + border - grid.bmin[0];
        const float minZ = std::min({v0[2], v1[2], v2[2]}) - border - grid.bmin[2];
        const float maxZ = std::max({v0[2], v1[2], v2[2]}) + border - grid.bmin[2];
        // Widening pushes triangles at the level's edge outside the grid; the clamp brings them
        // back to the outermost tiles.
        const int x0 = std::clamp(static_cast<int>(std::floor(minX / grid.tileWorld)), 0, grid.tilesX - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor(maxX / grid.tileWorld)), 0, grid.tilesX - 1);
        const int z0 = std::clamp(static_cast<int>(std::floor(minZ / grid.tileWorld)), 0, grid.tilesZ - 1);
        const int z1 = std::clamp(static_cast<int>(std::floor(maxZ / grid.tileWorld)), 0, grid.tilesZ - 1);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                const auto slot = static_cast<std::size_t>(z * grid.tilesX + x);
                // Triangles too steep to walk on are added too, because they still block the space
                // they fill.
                tileTris[slot].insert(tileTris[slot].end(), idx, idx + 3);
                tileAreas[slot].push_back(area);
            }
        }
    }
    for (int z = 0; z < grid.tilesZ; ++z) {
        for (int x = 0; x < grid.tilesX; ++x) {
            const auto slot = static_cast<std::size_t>(z * grid.tilesX + x);
            if (!buildTileLayers(geo, tileTris[slot], tileAreas[slot], cfg, grid, x, z, *out, error)) return nullptr;
        }
    }
    for (int z = 0; z < grid.tilesZ; ++z) {
        for (int x = 0; x < grid.tilesX; ++x) {
            if (dtStatusFailed(out->tileCache->buildNavMeshTilesAt(x, z, out->navMesh.get()))) {
                error = "cannot build the navigation tiles";
                return nullptr;
            }
        }
    }
    for (int i = 0; i < out->navMesh->getMaxTiles(); ++i) {
        // The cast selects the public const getTile; the non-const overload is private to
        // dtNavMesh.
        const dtMeshTile* tile = static_cast<const dtNavMesh&>(*out->navMesh).getTile(i);
        if (tile && tile->header && tile->header->polyCount > 0) ++out->tiles;
    }
    out->polygons = countPolygons(*out->navMesh);
    // Geometry can pass each earlier step and still leave nothing to walk on, for example when
    // erosion removes narrow ledges, so an empty mesh counts as failure.
    if (out->polygons == 0) {
        error = "no walkable surface in the static geometry";
        return nullptr;
    }
    return out;
}

}  // namespace engine::nav_detail
