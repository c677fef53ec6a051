#pragma once

// For the start-up benchmark only: when CONNECTOR_BENCH_FIRST_PAINT is set, the first paint of
// `window` on the screen prints "first-paint" on standard output and ends the program at once, saving nothing.

class QWidget;

void WatchFirstPaintForBenchmark(QWidget& window);
