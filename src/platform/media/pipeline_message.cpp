/*
 * Translates GStreamer bus messages into the PipelineMessage variant on the thread that reads
 * them, taking ownership of each string, error and tag list the parse calls hand out. Buffering
 * levels and state changes are stamped with the steady clock here, and tag lists are cut down to
 * title and artist items by timedMetadataFromTags. Messages of any other type give none.
 */
#include "platform/media/pipeline_message.h"

#include "platform/media/gst_handles.h"

#include <memory>

namespace tovalune::platform {

namespace {

// gst_message_parse_tag hands over a reference to the tag list; this deleter drops it.
struct TagListUnref {
    void operator()(GstTagList* tags) const { gst_tag_list_unref(tags); }
};
using TagListPtr = std::unique_ptr<GstTagList, TagListUnref>;

// Any state other than the three named ones maps to null.
PipelineState pipelineState(GstState state)
{
    switch (state) {
    case GST_STATE_PLAYING:
        return PipelineState::playing;
    case GST_STATE_PAUSED:
        return PipelineState::paused;
    case GST_STATE_READY:
        return PipelineState::ready;
    default:
        return PipelineState::null;
    }
}

// The tags that may carry a song: the tag name and the common key it gets.
struct TitleTag {
    const char* tagName;
    const char* commonKey;
};
constexpr TitleTag kTitleTags[] = {
    {GST_TAG_TITLE, "title"},
    {GST_TAG_ARTIST, "artist"},
};

// The first text value of a tag, without surrounding NULs; none when absent or empty.
std::optional<std::string> tagText(const GstTagList* tags, const char* tagName)
{
    // gst_tag_list_get_string yields a copy that the caller must free; it is held in
    // gst::StringPtr from here on.
    gchar* raw = nullptr;
    if (!gst_tag_list_get_string(tags, tagName, &raw))
        return std::nullopt;
    const gst::StringPtr owned(raw);
    // An empty string counts as absent, so a blank title never becomes an item.
    if (owned == nullptr || *owned == '\0')
        return std::nullopt;
    return std::string(owned.get());
}

}  // namespace

std::optional<TimedMetadataGroup> timedMetadataFromTags(const GstTagList* tags)
{
    if (tags == nullptr)
        return std::nullopt;
    TimedMetadataGroup group;
    for (const TitleTag& tag : kTitleTags) {
        auto text = tagText(tags, tag.tagName);
        if (!text)
            continue;
        TimedMetadataItem item;
        item.identifier = std::string("gst/") + tag.tagName;
        item.commonKey = tag.commonKey;
        item.keySpace = "gst";
        item.key = tag.tagName;
        // stringValue must copy the text before value takes it by move, or stringValue would get a
        // moved-from string.
        item.stringValue = *text;
        item.value = std::move(*text);
        group.items.push_back(std::move(item));
    }
    // A list with neither tag gives none rather than an empty group, so no empty metadata event is
    // sent.
    if (group.items.empty())
        return std::nullopt;
    return group;
}

std::optional<PipelineMessage> pipelineMessage(GstMessage* message, const GstObject* pipeline)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_BUFFERING: {
        gint percent = 0;
        gst_message_parse_buffering(message, &percent);
        // Unlike state changes, buffering levels from any element pass.
        return PipelineBuffering{percent, PipelinePlaybackTracker::Clock::now()};
    }
    case GST_MESSAGE_STATE_CHANGED: {
        // Child elements post state changes too; only the pipeline's own are forwarded, and only
        // the new state is kept.
        if (GST_MESSAGE_SRC(message) != pipeline)
            return std::nullopt;
        GstState oldState = GST_STATE_NULL;
        GstState newState = GST_STATE_NULL;
        gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
        return PipelineStateChange{pipelineState(newState), PipelinePlaybackTracker::Clock::now()};
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) != pipeline)
            return std::nullopt;
        return PipelineAsyncDone{};
    case GST_MESSAGE_ERROR: {
        GError* rawError = nullptr;
        gchar* rawDebug = nullptr;
        gst_message_parse_error(message, &rawError, &rawDebug);
        const gst::ErrorPtr error(rawError);
        const gst::StringPtr debug(rawDebug);
        PipelineError result;
        // A missing GError or message falls back to a fixed text, so the description is never
        // empty.
        result.description = error && error->message ? error->message : "The stream could not be played.";
        if (debug)
            result.debugDetails = debug.get();
        return result;
    }
    case GST_MESSAGE_EOS:
        return PipelineEndOfStream{};
    case GST_MESSAGE_TAG: {
        GstTagList* rawTags = nullptr;
        gst_message_parse_tag(message, &rawTags);
        const TagListPtr tags(rawTags);
        auto group = timedMetadataFromTags(tags.get());
        if (!group)
            return std::nullopt;
        return PipelineTags{std::move(*group)};
    }
    default:
        return std::nullopt;
    }
}

}  // namespace tovalune::platform
