// Views of the framework's document/view model.
//
// A view shows one document and is owned by it: it joins the document's
// view list when it is made and leaves it when it is deleted (the document
// lets its remaining views go when it goes: LeaveGoingDocument). A view
// shows no window of its own; TWindowView (TWindowView.h, the platform's
// windows part) is a view that is a window.
//
// Notifications from the document (the vn codes of TDocument.h) reach a
// view's response table as WM_OWLVIEW with the code as identifier:
//
//   DEFINE_RESPONSE_TABLE1(TMyView, TWindowView)
//       EV_VN_COMMIT,            // bool VnCommit(bool force)
//       EV_VN_ISDIRTY,           // bool VnIsDirty()
//   END_RESPONSE_TABLE;
//
// The document manager tells the application (or, when the application's
// table has no entry, its main window) of views and documents that were
// created or closed: WM_OWLVIEW and WM_OWLDOCUMENT with dnCreate, dnClose
// or dnRename as identifier and the view or document in lParam:
//
//   EV_OWLVIEW(dnCreate, EvNewView),       // void EvNewView(TView& view)
//   EV_OWLVIEW(dnClose, EvCloseView),      // void EvCloseView(TView& view)
//   EV_OWLDOCUMENT(dnCreate, EvNewDoc),    // void EvNewDoc(TDocument& doc)
#pragma once

#include "platform/framework/ResponseTable.h"
#include "platform/framework/TDocument.h"

#include <type_traits>

class TWindow;

// Identifiers of the document manager's notifications to the application.
enum TDocManagerNotify : UINT {
    dnCreate = 0x100,  // a view (document) was created
    dnClose = 0x101,   // a view (document) is going
    dnRename = 0x102,  // a document took another path
};

class TView {
public:
    explicit TView(TDocument& doc);
    virtual ~TView();
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;

    // The document; not to be used once IsOK is false (the document went
    // away while the view's frame was still closing).
    TDocument& GetDocument() const { return *Doc; }
    bool IsOK() const { return Attached; }
    // A number of its own for every view of the run, from 1.
    unsigned GetViewId() const { return ViewId; }
    virtual const char* GetViewName() { return "View"; }
    // The view's window, or null for a view without one.
    virtual TWindow* GetWindow() { return nullptr; }
    // Shows the document's title; index numbers the views of a document
    // with several (0 for a single view). The base shows nothing.
    virtual bool SetDocTitle(const char* docName, int index);
    // The handler whose response table takes the view's notifications
    // (null: the view takes none).
    virtual TEventHandler* GetEventHandler() { return nullptr; }
    // The view after this one in its document's list.
    TView* GetNextView() const;

    // Hands a notification to the view's table. *handled tells whether an
    // entry took it; the answer is the handler's.
    LRESULT Notify(UINT event, LPARAM item, bool* handled = nullptr);
    // The document goes while the view is still in its list: the base view
    // is deleted; a view whose window is held by a frame leaves the
    // document and lets its frame delete it.
    virtual void LeaveGoingDocument();

protected:
    friend class TDocument;
    // Leaves the document (telling the manager); called by destructors of
    // views whose notifications need the derived object. Once done,
    // nothing more.
    void DetachFromDocument();

private:
    TDocument* Doc;
    unsigned ViewId;
    bool Attached = false;
};

// ---------------------------------------------------------------- table entries
namespace TDispatch {

template <class A>
A FromLParam(LPARAM lp)
{
    if constexpr (std::is_same_v<A, bool>)
        return lp != 0;
    else if constexpr (std::is_pointer_v<A>)
        return reinterpret_cast<A>(lp);
    else
        return A(lp);
}

// bool () and bool (A item): view notifications
template <auto M>
LRESULT ViewNotify(TEventHandler& h, WPARAM, LPARAM)
{
    CheckHandler<M>();
    return LRESULT((Target<M>(h).*M)());
}

template <auto M, class A>
LRESULT ViewNotifyWith(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, A>();
    return LRESULT((Target<M>(h).*M)(FromLParam<A>(lp)));
}

// void (T& object): lParam points to the view or document
template <auto M, class T>
LRESULT ObjectRef(TEventHandler& h, WPARAM, LPARAM lp)
{
    CheckHandler<M, T&>();
    if (auto* object = reinterpret_cast<T*>(lp))
        (Target<M>(h).*M)(*object);
    return 0;
}

} // namespace TDispatch

#define EV_VN_VIEWOPENED {WM_OWLVIEW, UINT(vnViewOpened), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnViewOpened, TView*>}
#define EV_VN_VIEWCLOSED {WM_OWLVIEW, UINT(vnViewClosed), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnViewClosed, TView*>}
#define EV_VN_DOCOPENED {WM_OWLVIEW, UINT(vnDocOpened), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnDocOpened, int>}
#define EV_VN_DOCCLOSED {WM_OWLVIEW, UINT(vnDocClosed), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnDocClosed, int>}
#define EV_VN_COMMIT {WM_OWLVIEW, UINT(vnCommit), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnCommit, bool>}
#define EV_VN_REVERT {WM_OWLVIEW, UINT(vnRevert), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnRevert, bool>}
#define EV_VN_ISDIRTY {WM_OWLVIEW, UINT(vnIsDirty), 0, &::TDispatch::ViewNotify<&TMyClass::VnIsDirty>}
#define EV_VN_ISWINDOW {WM_OWLVIEW, UINT(vnIsWindow), 0, &::TDispatch::ViewNotifyWith<&TMyClass::VnIsWindow, HWND>}
#define EV_OWLVIEW(code, method) {WM_OWLVIEW, UINT(code), 0, &::TDispatch::ObjectRef<&TMyClass::method, TView>}
#define EV_OWLDOCUMENT(code, method) {WM_OWLDOCUMENT, UINT(code), 0, &::TDispatch::ObjectRef<&TMyClass::method, TDocument>}
