#pragma once
// level0's "Demo Obstacle": a carving navigation obstacle, a 0.6 box (carving also while it moves) at
// (-7.4, 0.3, 0.6) on the demo's baked floor, without a renderer, and its DemoObstacle script that
// samples the mesh at the box's foot before and after the cut.
void AddDemoObstacleWriters();
