/*
 * Builds a tree of pooled nodes from the tokens a JsonParser hands out. Parse puts one reader on
 * the text, and readValue calls itself for each member value and array element, so the tree is
 * filled depth first. Grammar and nesting depth are checked by the reader; the code here relies on
 * that and picks the nodes.
 */
#include "src/net/JsonExt.h"

// A half-built tree is held by its handle, so a parse error returns every node.
JsonPtr JsonExt::readValue(JsonParser& reader) {
    if (!reader.Read()) throw engine::JsonError(Lexer::kIncomplete);
    switch (reader.Token()) {
        // Null and the end of an array both give a null handle; the array loop tells them apart by
        // the token the reader still holds.
        case JsonToken::ArrayEnd:
        case JsonToken::Null:
            return nullptr;
        case JsonToken::Int:
            return JsonData::Create(reader.intValue());
        case JsonToken::Long:
            return JsonData::Create(reader.longValue());
        case JsonToken::Double:
            return JsonData::Create(reader.doubleValue());
        case JsonToken::String:
            return JsonData::Create(std::string_view(reader.stringValue()));
        case JsonToken::Boolean:
            return JsonData::Create(reader.boolValue());
        case JsonToken::ObjectStart: {
            JsonPtr obj = JsonData::Create();
            obj->type = JsonType::Object;
            for (;;) {
                if (!reader.Read()) throw engine::JsonError(Lexer::kIncomplete);
                if (reader.Token() == JsonToken::ObjectEnd) break;
                // Copied, because reading the value moves the reader on before the key is used.
                std::string key = reader.stringValue();
                JsonPtr value = readValue(reader);
                int at = obj->findKey(key);
                if (at >= 0) {
                    // A repeated name keeps its first place and the last value.
                    JsonData::Release(obj->inst_object[at].second);
                    obj->inst_object[at].second = value.release();
                } else {
                    // The handle lets go only after the append, so an exception there still
                    // releases the node.
                    obj->appendMember(key, value.get());
                    value.release();
                }
            }
            return obj;
        }
        case JsonToken::ArrayStart: {
            JsonPtr arr = JsonData::Create();
            arr->type = JsonType::Array;
            for (;;) {
                JsonPtr value = readValue(reader);
                if (!value) {
                    // A null element is skipped: [1,null,2] gives an array of two.
                    if (reader.Token() == JsonToken::ArrayEnd) break;
                    continue;
                }
                arr->inst_array.push_back(value.get());
                value.release();
            }
            return arr;
        }
        default:
            throw engine::JsonError(Lexer::kIncomplete);
    }
}

JsonPtr JsonExt::Parse(std::string_view text) {
    JsonParser reader(text);
    JsonPtr root = readValue(reader);
    // Anything after the text other than white space or comments is not JSON.
    if (reader.Read())
        throw engine::JsonError("Invalid token '" + std::string(reader.tokenText()) +
                                "' in input string");
    return root;
}
