#include "Runtime/Networking/WWWAssetBundle.h"

#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"

namespace
{
const int kCachedDownloadType = 2;
AssetBundle* (*gCachedDownloadBundleFunction)(WWW& www) = nullptr;
}

AssetBundle* ExtractAssetBundle(WWW& www)
{
    if (!www.HasDownloadedOrMayBlock())
        return nullptr;
    www.BlockUntilDone();
    if (www.GetType() == kCachedDownloadType)
        return gCachedDownloadBundleFunction != nullptr ? gCachedDownloadBundleFunction(www) : nullptr;
    OstraWebStream* stream = www.GetOstraWebStream();
    if (stream == nullptr)
        return nullptr;
    Object* object = Object::IDToPointer(stream->GetAssetBundleInstanceId());
    if (object == nullptr || !object->IsDerivedFrom(AssetBundle::GetClassIDStatic()))
        return nullptr;
    return static_cast<AssetBundle*>(object);
}

void SetCachedDownloadAssetBundleFunction(AssetBundle* (*function)(WWW& www))
{
    gCachedDownloadBundleFunction = function;
}

CachedDownloadAssetBundleFunction GetCachedDownloadAssetBundleFunction()
{
    return gCachedDownloadBundleFunction;
}
