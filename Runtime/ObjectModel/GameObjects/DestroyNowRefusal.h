#pragma once
// A subsystem may hold an object back from going at once while what is running now still uses it
// (a camera that culls or renders, or a game object holding one): the query says so, having told
// the user, and DestroyObjectHighLevel then destroys the object at the end of the frame instead.
class Object;

typedef bool (*DestroyNowRefusal)(Object& object);
void SetDestroyNowRefusal(DestroyNowRefusal refusal);
DestroyNowRefusal GetDestroyNowRefusal();
