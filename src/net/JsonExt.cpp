#include "src/net/JsonExt.h"

namespace {

// Owns a half-built tree until it is handed out, so a parse error returns every node.
struct NodeGuard {
    JsonData* node;
    ~NodeGuard() { JsonData::Release(node); }
    JsonData* take() {
        JsonData* n = node;
        node = nullptr;
        return n;
    }
};

}  // namespace

JsonData* JsonExt::ReadValue(JsonParser& reader) {
    if (!reader.Read()) throw JsonException(Lexer::kIncomplete);
    switch (reader.Token()) {
        case JsonToken::ArrayEnd:
        case JsonToken::Null:
            return nullptr;
        case JsonToken::Int:
            return JsonData::Create(reader.IntValue());
        case JsonToken::Long:
            return JsonData::Create(reader.LongValue());
        case JsonToken::Double:
            return JsonData::Create(reader.DoubleValue());
        case JsonToken::String:
            return JsonData::Create(std::string_view(reader.StringValue()));
        case JsonToken::Boolean:
            return JsonData::Create(reader.BoolValue());
        case JsonToken::ObjectStart: {
            NodeGuard obj{JsonData::Create()};
            obj.node->type = JsonType::Object;
            for (;;) {
                if (!reader.Read()) throw JsonException(Lexer::kIncomplete);
                if (reader.Token() == JsonToken::ObjectEnd) break;
                std::string key = reader.StringValue();
                JsonData* value = ReadValue(reader);
                int at = obj.node->FindKey(key);
                if (at >= 0) {
                    // A repeated name keeps its first place and the last value.
                    JsonData::Release(obj.node->inst_object[at].second);
                    obj.node->inst_object[at].second = value;
                } else {
                    obj.node->AppendMember(key, value);
                }
            }
            return obj.take();
        }
        case JsonToken::ArrayStart: {
            NodeGuard arr{JsonData::Create()};
            arr.node->type = JsonType::Array;
            for (;;) {
                JsonData* value = ReadValue(reader);
                if (!value) {
                    if (reader.Token() == JsonToken::ArrayEnd) break;
                    continue;
                }
                arr.node->inst_array.push_back(value);
            }
            return arr.take();
        }
        default:
            throw JsonException(Lexer::kIncomplete);
    }
}

JsonData* JsonExt::Parse(std::string_view text) {
    JsonParser reader(text);
    NodeGuard root{ReadValue(reader)};
    // Anything after the text other than white space or comments is not JSON.
    if (reader.Read())
        throw JsonException("Invalid token '" + std::string(reader.TokenText()) +
                            "' in input string");
    return root.take();
}
