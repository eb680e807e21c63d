/* Lumavik: dewarps the circular picture of a fisheye lens with OpenGL.
 *
 * A renderer draws into the OpenGL context that is current on the calling thread when
 * Lumavik_Prepare, Lumavik_Init, Lumavik_Drawself and Lumavik_Release are called (GL functions
 * are loaded by GLEW, so glewInit must have run on that context). Every other call only changes
 * the renderer's state and may come from any thread; frames are copied before the call returns.
 * Every function returns 0 (or the value asked for) on success and a negative value for a null,
 * unknown or released handle or for bad arguments.
 *
 * Lens model (Lumavik_SetFecParams): centre x, centre y and radius of the image circle in source
 * pixels (radius 0 or less: the circle inscribed in the frame, centred), the lens's full field of
 * view in degrees (0 or less: 180) and the rotation of the picture in degrees.
 * Renderer type 0: equidistant lens, r = R * theta / (fov / 2); type 1: equisolid lens,
 * r = R * sin(theta / 2) / sin(fov / 4); theta is the angle from the optical axis.
 *
 * World frame: x east, y north, z up; a direction of azimuth phi and elevation e is
 * (cos e cos phi, cos e sin phi, sin e). Mounts: 0 ceiling (axis down, camera frame
 * (x, -y, -z)), 1 wall (axis north, camera frame (x, -z, y)), 2 floor (axis up, camera frame
 * (x, y, z)); other values draw as a ceiling. A camera-frame direction c lands in the picture at
 * centre + r * (cos psi, sin psi), psi = atan2(c.y, c.x) + rotation, picture y downwards.
 *
 * Shapes: 0 Ball (the circle itself), 1 Ball_Hat (the view sphere seen from outside),
 * 2 Ball_Bowl (stereographic "little planet"), 3 Cylinder (one panorama), 4 Cylinders (two half
 * panoramas, one above the other), 5 Rectangle (one perspective view), 6 Rectangle_2R (two views
 * side by side), 7 Grid_4R (2 x 2 views), 8 Grid_1O_5R (the circle and five views, 3 x 2),
 * 9 Grid_1L_2R (a large view and two small ones), 10 Grid_3R (three views side by side).
 *
 * Panorama of a ceiling mount (shape 3): column u (0 left .. 1 right) is azimuth 2 pi u,
 * row v (0 top .. 1 bottom) is elevation -80 degrees * v (the horizon at the top); sample
 * positions are pixel centres. Wall mount: azimuth 90 degrees - 90 degrees + 180 degrees * u,
 * elevation 45 degrees - 90 degrees * v. Floor: azimuth 2 pi u, elevation 80 degrees * (1 - v).
 * Dragging, flinging and pinching move the view under the last touch-down point.
 */
#ifndef LUMAVIK_H
#define LUMAVIK_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void *LumavikHandle;

#define LUMAVIK_ERR_HANDLE (-1)
#define LUMAVIK_ERR_ARGUMENT (-2)
#define LUMAVIK_ERR_GL (-3)

int Lumavik_Create(LumavikHandle *handle);
int Lumavik_SetAttribute(LumavikHandle handle, const char *name, const char *value);
int Lumavik_Prepare(LumavikHandle handle);
int Lumavik_Init(LumavikHandle handle, int width, int height);
int Lumavik_Release(LumavikHandle handle);
int Lumavik_Drawself(LumavikHandle handle);

int Lumavik_GetType(LumavikHandle handle);
int Lumavik_SetType(LumavikHandle handle, int type);
int Lumavik_GetCameraMount(LumavikHandle handle);
int Lumavik_SetCameraMount(LumavikHandle handle, int mount);
int Lumavik_GetShape(LumavikHandle handle);
int Lumavik_SetShape(LumavikHandle handle, int shape);
int Lumavik_SetFecParams(LumavikHandle handle, int centerX, int centerY, int radius, int fovDegrees,
                         int rotationDegrees);
/* A rectangle (left, top, right, bottom) on a scale of scaleW x scaleH units for the whole
 * source picture, outlined in every view. The rectangles given between two draws form one set,
 * which replaces the previous set (at most 8 are kept, the oldest go first); a set that is not
 * replaced goes after one second. */
int Lumavik_DisplayRect(LumavikHandle handle, int left, int top, int right, int bottom, int scaleW,
                        int scaleH);
/* A planar YUV 4:2:0 frame: width x height luma bytes, then the two chroma planes of
 * ((width + 1) / 2) x ((height + 1) / 2) bytes each. */
int Lumavik_SetYUV420PTexture(LumavikHandle handle, const unsigned char *data, int size, int width,
                              int height);

int Lumavik_OnTouchDown(LumavikHandle handle, float x, float y);
int Lumavik_OnTouchUp(LumavikHandle handle, float x, float y);
int Lumavik_OnTouchMove(LumavikHandle handle, float x, float y);
/* Speed in pixels per second. */
int Lumavik_OnTouchFling(LumavikHandle handle, float vx, float vy);
int Lumavik_OnTouchPinchScale(LumavikHandle handle, float scale);
int Lumavik_AutoAdjust(LumavikHandle handle);

#ifdef __cplusplus
}
#endif

#endif
