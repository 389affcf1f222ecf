#pragma once
// OpenGL 3.3 core as the renderer calls it: the prototypes straight from the
// system's libGL, which dispatches to whatever context SDL made current (GLX or EGL).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
