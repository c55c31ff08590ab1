/*
 * Supplies the real poster, forwarding each message to PostToGridWorker.
 */
#include "home/WorkerPost.h"

#include "liveview/GridWorker.h"

WorkerPoster GridWorkerPoster() { return &PostToGridWorker; }
