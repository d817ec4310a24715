/* Rastel: z-buffered drawing of flat-shaded and perspective-textured polygons,
 * lines and pixels into an 8-bit colour buffer that the caller owns.
 *
 * Every call that takes data takes one record whose first 32-bit field holds
 * the record's own size; fill it with sizeof(record). The records are packed
 * (no padding between fields); pointer fields are native pointers, so on a
 * 32-bit build the sizes are 20, 24, 36, 52, 12, 24, 64 and 100 bytes.
 *
 * Result codes: 1 success; 2 pixel not drawn (PutZBufferedPixel); -1 failure
 * while freeing (ShutDownSystem); -2 the depth buffer could not be allocated;
 * -3 not initialised; -5 mode other than 0 or 1; -6 wrong record size;
 * -7 no depth at the pixel (Get3DPoint).
 *
 * Pixel (x, y), row 0 at the top, is colour-buffer byte x + width * (height - 1 - y):
 * rows are stored bottom-up, each exactly width bytes. */
#ifndef RASTEL_RASTEL_H
#define RASTEL_RASTEL_H

#include <stdint.h>

#if defined(__GNUC__)
#define RASTEL_API __attribute__((visibility("default")))
#else
#define RASTEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

typedef struct InitSystemData {
    int32_t size;          /* sizeof(InitSystemData) */
    uint8_t* buffer;       /* width x height palette indices, rows bottom-up; stays the caller's */
    int32_t width;
    int32_t height;
    uint32_t reserved;     /* pass 0; stored, never read */
} InitSystemData;

typedef struct SystemSpeedData {
    int32_t size;          /* sizeof(SystemSpeedData) */
    int32_t mode;          /* 0 read the factors into this record, 1 set them */
    double clearInterval;  /* the depth buffer is cleared every trunc(160 x this) frames */
    double spanQuality;    /* multiplier of the textured run length */
} SystemSpeedData;

/* One point of a polygon or line. For a screen vertex p0, p1, p2 is the point in
 * camera space (across, depth, up) and only the depth p1 is read; for a world
 * vertex of a textured polygon they are world x, y and z. */
typedef struct Vertex {
    int32_t x;             /* screen column */
    int32_t y;             /* screen row, 0 at the top */
    int32_t tag;           /* never read by the library; callers keep a flag here */
    double p0;
    double p1;
    double p2;
} Vertex;

typedef struct Get3DPointData {
    int32_t size;          /* sizeof(Get3DPointData) */
    int32_t x;             /* screen pixel */
    int32_t y;
    int32_t centreX;       /* screen position of the view axis */
    int32_t centreY;
    double across;         /* out: camera-space coordinate across the screen */
    double depth;          /* out: depth */
    double along;          /* out: camera-space coordinate along the screen rows */
    double scale;          /* in: pixels per unit at depth 1 */
} Get3DPointData;

typedef struct DrawZBufferedLineData {
    int32_t size;          /* sizeof(DrawZBufferedLineData) */
    Vertex* vertices;      /* two consecutive screen vertices: start and end */
    uint8_t colour;        /* palette index */
    uint8_t unused[3];
} DrawZBufferedLineData;

typedef struct PutZBufferedPixelData {
    int32_t size;          /* sizeof(PutZBufferedPixelData) */
    int32_t x;
    int32_t y;
    int32_t colour;        /* palette index in the low byte */
    double z;              /* depth, positive in front of the viewer */
} PutZBufferedPixelData;

typedef struct DrawShadedPolygonData {
    int32_t size;          /* sizeof(DrawShadedPolygonData) */
    Vertex* vertices;      /* count screen vertices, clockwise on the screen */
    int32_t count;
    int32_t baseColour;    /* first palette index of the 16-entry shade ramp (low byte) */
    double normalX;        /* world normal */
    double normalY;
    double normalZ;
    double viewNormalAcross; /* camera-space normal; not read by the flat fill */
    double viewNormalDepth;
    double viewNormalUp;
} DrawShadedPolygonData;

typedef struct DrawTexturedPolygonData {
    int32_t size;          /* sizeof(DrawTexturedPolygonData) */
    Vertex* vertices;      /* 2 x count: the world points, then the same points projected */
    int32_t count;
    double normalX;        /* world normal; normalised in place by the call */
    double normalY;
    double normalZ;
    double viewNormalAcross; /* camera-space normal */
    double viewNormalDepth;
    double viewNormalUp;
    uint8_t* texels;       /* textureWidth x textureHeight palette indices, row after row */
    int32_t textureWidth;
    int32_t textureHeight;
    int32_t offsetX;       /* in texels */
    int32_t offsetY;
    int32_t rotation;      /* degrees */
    double scaleX;
    double scaleY;
} DrawTexturedPolygonData;

#pragma pack(pop)

RASTEL_API int32_t InitSystem(InitSystemData* data);
RASTEL_API int32_t ShutDownSystem(void);
RASTEL_API int32_t InitNextFrame(void);
RASTEL_API int32_t SystemSpeed(SystemSpeedData* data);
RASTEL_API int32_t Get3DPoint(Get3DPointData* data);
RASTEL_API int32_t DrawZBufferedLine(DrawZBufferedLineData* data);
RASTEL_API int32_t PutZBufferedPixel(PutZBufferedPixelData* data);
RASTEL_API int32_t DrawShadedPolygon(DrawShadedPolygonData* data);
RASTEL_API int32_t DrawTexturedPolygon(DrawTexturedPolygonData* data);

/* A program with a window system shows the library's messages (such as "Invalid structure
   size.") in a message box by defining and exporting this function (link the program with
   -rdynamic, or CMake ENABLE_EXPORTS). Without it the messages go to standard error. The
   library only looks it up; it never exports it. */
typedef void (*RastelShowMessageFunc)(const char* caption, const char* text);
#define RASTEL_SHOW_MESSAGE_SYMBOL "RastelShowMessage"

#ifdef __cplusplus
}
#endif

#endif
