#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/image.h"
#include "ui/picture_decoder.h"
#include "ui/pictures/shuffled_order.h"
#include "ui/pictures/slot_picture.h"

namespace zp {

// One cycle's pictures, as prepared for a holder: a picture per slot (null for a slot that
// got none: the folder went away, or every picture was held elsewhere), and the numbers of
// the pictures it holds in the order until it gives them back.
struct PreparedCycle {
    int holder = 0;
    size_t firstSlot = 0;  // the slot of pictures[0] (a cycle asked for in parts)
    std::vector<Picture> pictures;
    std::vector<uint32_t> items;
};

// A folder of the user's photographs, read without ever holding up the thread that delivers
// events. One thread finds the pictures: it reads the folder's index from the cache at once
// (when there is one), then walks the folder and its subfolders, adding what is new, leaving
// out what has gone, and writes the index back. Another prepares cycles: for each slot the
// next picture of the shuffled order that decodes, fitted to the slot. Both run at idle
// priority. `changed` is called from those threads whenever a cycle is ready or the status
// changes; the caller then takes what is ready on its own thread.
// Destroying the folder waits for nothing: its threads stop at their next step.
class PictureFolder {
public:
    struct Options {
        std::string root;            // the folder
        std::string cacheDirectory;  // where its index is cached ("" for no cache)
        PictureDecoder decoder;
        std::function<void()> changed;
        uint64_t seed = 0;
        uint64_t maxFiles = 4'000'000;  // a walk stops there (the index stays below 200 bytes a file)
    };
    enum class Status {
        Looking,   // nothing decoded yet
        Showing,   // pictures have been prepared
        Unusable,  // missing, unreadable or without a picture that decodes (reason())
    };

    // The threads start with start(): a session holds them back until the screen is covered.
    explicit PictureFolder(Options options);
    void start();
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    ~PictureFolder();

    // Asks for a cycle of pictures for `holder`, one per slot (the slots from `firstSlot` on);
    // it is ready when `changed` says so. Requests are prepared in the order they came.
    void prepare(int holder, std::vector<SlotRequest> slots, size_t firstSlot = 0);
    std::vector<PreparedCycle> takePrepared(int holder);
    // The holder has moved on from these pictures.
    void giveBack(int holder, const std::vector<uint32_t>& items);

    Status status() const;
    std::string reason() const;  // why the folder is unusable
    bool busy() const;           // a cycle is being prepared, or waits to be taken
    bool walked() const;         // the walk is over (the index is complete)
    uint32_t pictures() const;   // files in the index so far
    const std::string& root() const;
    ShuffledOrder& order();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    bool started_ = false;
};

}  // namespace zp
