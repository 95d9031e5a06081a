#include "Runtime/VR/VRSplashScreen.h"

#include <algorithm>
#include <cmath>

bool GetVRSplashQuadSize(int imageWidth, int imageHeight, float size, float& width, float& height)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return false;
    const float aspect = (float)imageWidth / (float)imageHeight;
    width = size * std::min(1.0f, aspect);
    height = aspect <= 1.0f ? size : size / aspect;
    return true;
}

ColorRGBAf GetVRSplashBackground(bool hasVRSplashImage, const ColorRGBAf& given)
{
    return hasVRSplashImage ? ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f) : given;
}

VRSplashSequence::VRSplashSequence(bool loadAsynchronously, double minimumDisplayTime)
    : m_LoadAsynchronously(loadAsynchronously)
    , m_MinimumDisplayTime(std::isnan(minimumDisplayTime) ? 0.0 : minimumDisplayTime)
{
}

VRSplashStep VRSplashSequence::Update(double now, bool loadStarted, bool loadedInBackground, bool loadDone)
{
    VRSplashStep step;
    if (m_Finished)
        return step;
    if (!m_Created)
    {
        step.build = true;
        m_StartTime = now;
        m_Created = true;
        return step;
    }
    if (now < m_StartTime + m_MinimumDisplayTime)
        return step;
    const bool noLoad = m_LoadAsynchronously && !loadStarted;
    if (m_Showing && (!m_LoadAsynchronously || loadedInBackground || loadDone || noLoad))
    {
        step.hideRoot = true;
        m_Showing = false;
    }
    if (m_Showing)
        return step;
    if (m_LoadAsynchronously)
    {
        step.allowActivation = loadStarted;
        if (!loadDone && !noLoad)
            return step;
    }
    else
        step.loadSynchronously = true;
    step.finish = true;
    m_Finished = true;
    return step;
}

float VRSplashFollow::Step(float angleDegrees, float dt)
{
    if (!started)
    {
        started = true;
        return 1.0f;
    }
    if (std::isnan(angleDegrees) || std::isnan(dt))
        return t;
    const float acceleration = angleDegrees < 7.0f ? angleDegrees * -0.05f : 0.05f;
    rate = std::max(-0.05f, std::min(0.05f, rate + dt * acceleration));
    t += dt * rate;
    if (t < 0.0f)
    {
        t = 0.0f;
        rate = 0.0f;
    }
    else if (t > 0.05f)
        t = 0.05f;
    return t;
}
