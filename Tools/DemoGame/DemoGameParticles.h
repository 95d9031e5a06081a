#pragma once
// level0's particle system on "Demo Particles" (the scene's layer, up and left of the cube): it
// loops with seed 1, emitting 10 particles a second that live 5 s, stand still (speed 0) and are
// 0.6 across, in orange (FA 8C 14), drawn by its renderer as camera-facing billboards with the
// material "Demo Particle" on the unlit shader "Demo/Particle" (the particles' vertex colour). They
// spin (the rotation module's default pi/4 radians a second) and grow from 0.6 to 0.78 over their
// life (the size module), so the screenshot shows turned squares over the emitter. Its mirror image,
// "Demo Legacy Particles" up and right of the cube, is a legacy ellipsoid emitter of size 0 with an
// animator and a legacy renderer: standing white billboards 0.2 across, living 5 s. "Demo Sparks",
// out of every camera's view at (30, 2, 0) and without a renderer, points down and sends sparks
// onto the plane of "Demo Spark Plane" at (30, 0, 0); its collision messages go to both objects,
// whose scripts (DemoSparks, DemoSparkPlane) log the first they hear. Its trigger (inside listed for
// scripts, the plane's transform as its collider) has no collider without a physics module: DemoSparks
// logs its first "OnParticleTrigger" with nothing inside. "Demo World Sparks" at (40, 2, 0) drops
// the same sparks by world collision onto the box collider of "Demo Spark Floor" at (40, 0, 0);
// DemoWorldSparks logs the first collision message.
void AddDemoParticleWriters();
