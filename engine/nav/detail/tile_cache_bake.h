#pragma once

// Internal to engine_nav: Detour types appear here and nowhere public.

#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::nav_detail {

// Poly flag every walkable polygon carries (the default query filter rejects flag 0).
inline constexpr unsigned short kWalkableFlag = 1;

struct BakeConfig {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    int tileSize = 32;
};

// World-space triangles: three floats per vertex, three indices per triangle.
struct BakeGeometry {
    std::vector<float> vertices;
    std::vector<int> triangles;
};

// Stores layers uncompressed: they are small and this keeps carving cheap.
struct PassThroughCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override;
};

// Gives rebuilt tiles' polygons the walkable flag.
struct WalkableFlagger final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct TileCacheDeleter {
    void operator()(dtTileCache* c) const { dtFreeTileCache(c); }
};

// A baked mesh and the tile cache that rebuilds its tiles when obstacles change. The tile cache keeps
// pointers to the allocator, compressor and flagger, so they live here with it.
struct BakedMesh {
    dtTileCacheAlloc alloc;
    PassThroughCompressor compressor;
    WalkableFlagger flagger;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh;
    std::unique_ptr<dtTileCache, TileCacheDeleter> tileCache;
    BakeConfig config;
    int tiles = 0;
    int polygons = 0;
};

// Null with `error` set when nothing walkable results or the input cannot be used.
std::unique_ptr<BakedMesh> bakeTileCache(const BakeGeometry& geometry, const BakeConfig& config, std::string& error);

// Settings from content, with unusable values replaced by defaults; each replacement is described
// in `problems`.
BakeConfig sanitized(const BakeConfig& config, std::vector<std::string>& problems);

int countPolygons(const dtNavMesh& mesh);

}  // namespace engine::nav_detail
